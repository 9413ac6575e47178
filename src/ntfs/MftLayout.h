// Where the MFT lies on the volume: the extents of its own data attribute (the $DATA of
// record 0), which grow in pieces as the volume fills, so a long-used MFT is fragmented.
// Maps a byte of the MFT's data to its byte position on the volume and back.
//
//   Record 0's $DATA   Offset | Size | Meaning
//                      0x08   | u8   | 1: non-resident (always, for the MFT)
//                      0x0C   | u16  | flags; exactly 0x0001, 0x4000 or 0x8000 is refused
//                      0x20   | u16  | offset of the data runs
//                      0x10   | u64  | first VCN (0 in record 0; later pieces in other records)
//                      0x30   | u64  | data size: record count = data size / record size
#pragma once

#include "ntfs/BootSector.h"
#include "ntfs/DataRuns.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik::ntfs {

// A contiguous piece of the MFT's data on the volume.
struct MftSegment {
    std::uint64_t volumePosition = 0;
    std::uint64_t length = 0;
};

class MftLayout {
public:
    MftLayout(const TNtfsGeometry& geometry, std::uint64_t dataSize, std::vector<DataRun> runs);

    std::uint64_t DataSize() const { return dataSize_; }
    std::uint64_t RecordCount() const { return dataSize_ / geometry_.RecordSize; }
    const TNtfsGeometry& Geometry() const { return geometry_; }

    // The volume pieces that hold MFT bytes [mftByte, mftByte + count), in order; empty when
    // any of them is not on the volume (a sparse run, or past the runs).
    std::vector<MftSegment> Segments(std::uint64_t mftByte, std::uint64_t count) const;
    // The volume position of a record's first byte; nullopt when it is not on the volume.
    std::optional<std::uint64_t> RecordPosition(std::uint64_t index) const;
    // How many MFT bytes from the start lie on a volume of that size, without a gap: the
    // walk ends there, so a corrupt data size cannot make it visit records that do not exist.
    std::uint64_t ReachableBytes(std::uint64_t volumeSize) const;
    // How many MFT bytes from the start the runs give a place (on the volume or sparse).
    std::uint64_t MappedBytes() const;
    // The MFT byte at a volume position; nullopt when the position is not in the MFT.
    std::optional<std::uint64_t> MftByteAt(std::uint64_t volumePosition) const;

private:
    struct Extent {
        std::uint64_t mftByte, volumePosition, length;
        bool sparse;
    };
    TNtfsGeometry geometry_;
    std::uint64_t dataSize_;
    std::vector<Extent> extents_;
};

// A run of the MFT's data that does not lie on the volume, and the record whose run list has it.
struct MftRunOutside {
    std::uint64_t record = 0;
    std::uint64_t firstCluster = 0;
    std::uint64_t clusters = 0;
    std::optional<std::uint64_t> at;  // the record's run list on the volume
};

struct MftLayoutResult {
    std::optional<MftLayout> layout;
    std::string error;  // why there is none
    std::optional<std::uint64_t> errorAt;  // the volume byte the error is about, when it is one
    std::optional<MftRunOutside> outside;  // the first run that leaves the volume, when one does
    bool fromMirror = false;  // record 0 was read from $MFTMirr, the MFT's own being damaged
    std::optional<std::uint64_t> damageAt;  // then where the MFT's own copy failed its check
    std::optional<std::uint64_t> runsAt;    // record 0's run list on the volume
};

// The first of the runs that does not end within a volume of that many clusters.
std::optional<MftRunOutside> RunOutsideVolume(const std::vector<DataRun>& runs, std::uint64_t volumeClusters,
                                              std::uint64_t record, std::optional<std::uint64_t> at = std::nullopt);

// The warning for an MFT that its runs do not wholly place on the volume: a run that leaves
// it, or runs that cover fewer records than its size says; "" when neither. The records
// from `firstUnread` to the last are then not read.
std::string MftDamageText(const MftLayoutResult& result, std::uint64_t volumeBytes, std::uint64_t firstUnread);

// The layout from record 0 as read from the volume (already checked with ApplyFixups) at
// recordPosition, which errors name.
MftLayoutResult DecodeMftLayout(std::span<const std::uint8_t> record0, const TNtfsGeometry& geometry,
                                std::uint64_t recordPosition = 0);

// Reads record 0 at the MFT position of the boot sector and decodes its layout, with the
// later pieces of its data attribute that its attribute list names in other records.
MftLayoutResult ReadMftLayout(platform::ByteSource& volume, const NtfsBootInfo& boot);

// Reads the record whose first byte is at a volume position, following the MFT's extents
// when the record continues in the next one; a plain read when the position is not in the
// MFT's data (or no layout is given). Fixups are not applied.
platform::ReadStatus ReadRecordAt(platform::ByteSource& volume, const MftLayout* layout,
                                  std::uint64_t position, std::span<std::uint8_t> record);

// Reads MFT bytes [mftByte, mftByte + out.size()) through the extents.
platform::ReadStatus ReadMftBytes(platform::ByteSource& volume, const MftLayout& layout, std::uint64_t mftByte,
                                  std::span<std::uint8_t> out);

// The value of a record's attribute list, resident or read through its runs (at most 1 MiB);
// empty when there is none or it cannot be read.
std::vector<std::uint8_t> ReadAttributeListValue(platform::ByteSource& volume, std::span<const std::uint8_t> record,
                                                 const TNtfsGeometry& geometry);

}  // namespace tarvik::ntfs
