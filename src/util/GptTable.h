// The GUID partition table: a header in sector 1 (its backup copy in the last sector of the
// disk) and the entry array it points to, each guarded by a CRC32. The decoders are pure;
// ReadGpt fetches the sectors through a reader it is given (the drive list reads through its
// device, the drive map through a byte source) and falls back to the backup header when the
// primary header or its array is damaged.
//
//   Header  Offset | Size | Meaning
//           0x00   | 8    | "EFI PART"
//           0x0C   | 4    | header size (92 up to one sector)
//           0x10   | 4    | CRC32 of the header's bytes, this field taken as zero
//           0x18   | 8    | LBA of this header (1, or the last sector for the backup)
//           0x20   | 8    | LBA of the other header
//           0x48   | 8    | LBA of the entry array
//           0x50   | 4    | number of entries
//           0x54   | 4    | bytes per entry (128 × 2^n)
//           0x58   | 4    | CRC32 of the whole entry array
//   Entry   0x00   | 16   | partition type GUID (all zero: unused entry)
//           0x10   | 16   | unique partition GUID
//           0x20   | 8    | first LBA
//           0x28   | 8    | last LBA (inclusive)
//           0x30   | 8    | attribute bits
//           0x38   | 72   | name, UTF-16LE, NUL-padded
#pragma once

#include "util/ByteView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

using GptGuid = std::array<std::uint8_t, 16>;  // as stored (mixed-endian)

struct GptHeader {
    std::uint64_t myLba = 0;
    std::uint64_t alternateLba = 0;
    std::uint64_t entriesLba = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t entryBytes = 0;
    std::uint32_t entriesCrc = 0;

    std::uint64_t arrayBytes() const { return std::uint64_t{entryCount} * entryBytes; }
};

struct GptPartition {
    std::uint32_t entryIndex = 0;  // 0-based position in the array
    GptGuid type{};
    std::uint64_t firstLba = 0;
    std::uint64_t lastLba = 0;  // inclusive
    std::string name;           // UTF-8

    std::uint64_t sectorCount() const { return lastLba - firstLba + 1; }
};

// Entry arrays larger than this are taken as corrupt: the usual array is 16 KiB.
inline constexpr std::uint64_t kGptMostArrayBytes = 1024 * 1024;

// The header of one sector when its signature, size and CRC32 hold; nullopt otherwise.
std::optional<GptHeader> DecodeGptHeader(ByteView sector);

// Whether the array's CRC32 is the one the header records.
bool GptEntriesIntact(const GptHeader& header, ByteView entries);

// The used entries (non-zero type, first ≤ last) in array order.
std::vector<GptPartition> DecodeGptEntries(const GptHeader& header, ByteView entries);

// The GUID as text, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B".
std::string GptGuidText(const GptGuid& guid);

// Reads `count` sectors from `lba` into the buffer; false on a failed read.
using GptSectorReader = std::function<bool(std::uint64_t lba, std::span<std::uint8_t> out)>;

struct GptLayout {
    bool fromBackup = false;  // the primary header or its array was damaged
    std::vector<GptPartition> partitions;
};

// The partitions of a disk of totalSectors sectors of sectorBytes each: the primary header
// and its array when both CRCs hold, else the backup header (at the primary's alternate LBA,
// or the last sector) and its array. nullopt when neither copy holds.
std::optional<GptLayout> ReadGpt(const GptSectorReader& read, std::uint64_t totalSectors,
                                 std::uint32_t sectorBytes);

}  // namespace tarvik
