// The FAT boot record (the first 90 bytes of a FAT12/16/32 boot sector) and the volume
// layout derived from it. Pure: bytes in, values and notices out; the drive shows them. The
// record's fields are named in util/FatBootLayout.h.
#pragma once

#include "util/ByteView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::fat {

inline constexpr std::size_t kBootRecordBytes = 90;
// The sector sizes a FAT volume may declare: 512, 1,024, 2,048 or 4,096 bytes, as FAT
// formatters write them and Linux mounts them. The layer reads a volume in its own sectors;
// kFatSectorBytes is the smallest, the size of the device sectors of images and of the records
// the sector analyser rebuilds.
inline constexpr std::uint32_t kFatSectorBytes = 512;
inline constexpr std::uint32_t kMaxFatSectorBytes = 4096;
// Whether a volume may declare this sector size.
constexpr bool IsFatSectorSize(std::uint32_t bytes) {
    return bytes >= kFatSectorBytes && bytes <= kMaxFatSectorBytes && (bytes & (bytes - 1)) == 0;
}

enum FatTypeCode : std::uint8_t { ftNone = 0, ftFat12 = 1, ftFat16 = 2, ftFat32 = 3 };

// Cluster counts at which the next FAT type starts, for boot sectors in the FAT12/16 form; one
// in the FAT32 form is FAT32 with any count (util/FatBootForm.h).
inline constexpr std::uint32_t kFirstFat16ClusterCount = 4085;
inline constexpr std::uint32_t kFirstFat32ClusterCount = 65525;

struct FatLayout {
    // Raw fields of the record.
    std::uint16_t BytesPerSector = 0;
    std::uint8_t SectorsPerCluster = 0;
    std::uint16_t ReservedSectors = 0;
    std::uint8_t NumberOfFats = 0;
    std::uint16_t RootEntries = 0;
    // Derived.
    std::uint8_t FatType = ftNone;
    std::uint32_t TotalSectors = 0;
    // 32 bits, so that 64 KiB clusters keep their size (a 16-bit product would be 0).
    std::uint32_t BytesPerCluster = 0;
    std::uint32_t RootCluster = 0;
    std::uint16_t RootDirSectors = 0;
    std::uint32_t RootSector = 0;
    std::uint32_t FatSize = 0;
    std::uint32_t FatAreaSize = 0;
    std::uint32_t FirstDataSector = 0;
    std::uint32_t DataSectors = 0;
    std::uint32_t ClusterCount = 0;
    std::string Label;

    // The highest valid cluster number, ClusterCount + 1, without wrapping.
    std::uint64_t MaxCluster() const { return std::uint64_t(ClusterCount) + 1; }
    bool ValidCluster(std::uint64_t cluster) const { return cluster >= 2 && cluster <= MaxCluster(); }
    // (Cluster - 2) x sectors per cluster + FirstDataSector, wrapping in 32 bits; no range check.
    std::uint32_t ClusterToSector(std::uint32_t cluster) const {
        return (cluster - 2) * SectorsPerCluster + FirstDataSector;
    }
};

// A message box the decode asks for (caption "Information" or "Error"), and where on the disk
// the field it judges lies: the record's origin (ByteView) plus the field's offset; none for a
// notice about the device rather than the record.
struct BootNotice {
    bool error = false;
    std::string text;
    std::optional<std::uint64_t> at;
};

// "byte B (sector S + b): " for a notice at a disk byte, S counted in sectors of SectorBytes
// (the device's, as drive lists give the boot sector), "" for one without a position: the
// log and the command line put it before the notice's text.
std::string NoticePositionText(const BootNotice& Notice, std::uint32_t SectorBytes);

enum class BootFailure {
    None,
    // The numbers cannot give a layout (a zero divisor, a data area that starts past the
    // volume's end, a size beyond 32 bits); the fields computed before keep their values.
    BadParameters,
    // The bytes per sector are not 512, 1,024, 2,048 or 4,096, or the volume's sectors are not
    // whole multiples of its device's.
    SectorSize,
};

struct BootDecode {
    FatLayout layout;
    BootFailure failure = BootFailure::None;
    std::vector<BootNotice> notices;  // in the order they are shown
    bool ok() const { return failure == BootFailure::None; }
};

inline constexpr const char* kBadParametersText =
    "Bad parameters for calculating logical drive information from Boot Sector";

// Decodes the layout. The notices are those that a non-quiet drive shows. The FAT type comes
// from the cluster count, unless the caller knows it from the FAT itself (knownType): the
// sector analyser's rebuild, whose FAT32 volume may have fewer than 65,525 clusters.
BootDecode DecodeFatBootRecord(ByteView record, std::uint8_t knownType = ftNone);

// The label bytes up to the first zero byte; trailing blanks stay.
std::string LabelOf(ByteView record, std::size_t at);

// The record's texts as they are shown: every byte of the field (blanks kept), code page 437.
struct BootTexts {
    std::string OemName;
    std::string VolumeLabel;  // the FAT32 form's field when fatType is FAT32, else the FAT12/16 one
};
BootTexts DecodeBootTexts(ByteView record, std::uint8_t fatType);

}  // namespace tarvik::fat
