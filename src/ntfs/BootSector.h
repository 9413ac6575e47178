// The NTFS volume boot sector and the geometry derived from it.
//
//   Offset | Size | Meaning
//   0x03   | 4    | OEM identifier, "NTFS" (the next four bytes are not looked at)
//   0x0B   | u16  | bytes per sector
//   0x0D   | u8   | sectors per cluster; above 0x80: 2^(256 - value) (0xF4: 4,096)
//   0x28   | u64  | total sectors of the volume
//   0x30   | u64  | first cluster (LCN) of the MFT
//   0x38   | u64  | first cluster of $MFTMirr, the copy of the MFT's first four records
//   0x40   | u32  | clusters per MFT record; 0x80 and up: 2^(256 - value) bytes
//   0x48   | u64  | volume serial number
#pragma once

#include "util/ByteView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvik::ntfs {

// Bytes per cluster and record size are 32 bits wide, so that clusters of 64 KiB to 2 MiB
// (as Windows formats large data volumes) keep their size; SectorsPerCluster is 16 bits,
// which holds the 4,096 sectors of a 2 MiB cluster of 512-byte sectors.
struct TNtfsGeometry {
    std::uint32_t RecordSize = 0;
    std::uint32_t BytesPerCluster = 0;
    std::uint16_t BytesPerSector = 0;
    std::uint16_t SectorsPerCluster = 0;
};

struct NtfsBootInfo {
    TNtfsGeometry geometry;
    std::uint64_t mftOffset = 0;   // byte position of the MFT on the volume
    std::uint64_t mftMirrorOffset = 0;
    std::uint64_t volumeBytes = 0;
    std::uint64_t serialNumber = 0;
};

// The fields as stored, before any check; each reads 0 where the view is too short.
struct NtfsBootFields {
    bool hasNtfsId = false;        // "NTFS" at 0x03
    bool hasSignature = false;     // 55 AA at 510
    std::uint16_t bytesPerSector = 0;
    std::uint8_t sectorsPerClusterCode = 0;  // see SectorsPerClusterOf
    std::uint64_t totalSectors = 0;
    std::uint64_t mftCluster = 0;
    std::uint64_t mftMirrorCluster = 0;
    std::uint32_t clustersPerRecordCode = 0;
    std::uint64_t serialNumber = 0;
};

inline constexpr std::size_t kBootSectorSize = 512;
inline constexpr std::uint32_t kMaxRecordSize = 65536;
// Windows formats NTFS with clusters of up to 2 MiB.
inline constexpr std::uint32_t kMaxClusterSize = 2u << 20;

// The sectors per cluster that the byte at 0x0D gives: the byte itself up to 0x80, above it
// a negative exponent of two, 2^(256 - value); 0 where that is no usable count.
std::uint32_t SectorsPerClusterOf(std::uint8_t value);

NtfsBootFields ReadBootFields(const ByteView& bootSector);
// Where the OEM identifier ("NTFS    ") lies in the boot sector.
inline constexpr std::size_t kOemIdOffset = 0x03;

// The "NTFS" identifier alone: the first test of a search that looks at every sector, inline
// because it runs once per sector and almost always fails at its first byte.
inline bool HasNtfsId(std::span<const std::uint8_t> bootSector) {
    return bootSector.size() >= kOemIdOffset + 4 && bootSector[kOemIdOffset] == 'N' &&
           bootSector[kOemIdOffset + 1] == 'T' && bootSector[kOemIdOffset + 2] == 'F' &&
           bootSector[kOemIdOffset + 3] == 'S';
}

// The four OEM identifier bytes at offset 3 as text ("NTFS" on an NTFS volume).
std::string OemIdOf(const ByteView& bootSector);

// The geometry after the "NTFS" check; nullopt when the sector is not an NTFS boot sector
// or its geometry cannot be used (no sector size, no cluster size or one above
// kMaxClusterSize, no record size or one above kMaxRecordSize), with *faultAt (when given)
// the offset in the sector of the field that refused it.
std::optional<NtfsBootInfo> ParseGeometry(const ByteView& bootSector, std::size_t* faultAt = nullptr);

// "SN: " text of the serial number: upper-case hexadecimal with at least 8 digits.
std::string SerialText(std::uint64_t serial);

}  // namespace tarvik::ntfs
