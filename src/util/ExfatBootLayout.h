// The exFAT boot sector's fields, named once for the exFAT decoder and the lost-drive search
// that maps a backup boot region to its volume. Little-endian; sector counts are in the
// volume's own sectors (2^BytesPerSectorShift bytes).
//
//   Offset | Size | Meaning
//   0      | 3    | jump (EB 76 90)
//   3      | 8    | file-system name "EXFAT   "
//   11     | 53   | zeros (where FAT keeps its BIOS parameter block)
//   64     | 8    | partition offset (sectors)
//   72     | 8    | volume length (sectors)
//   80     | 4    | FAT offset (sectors)
//   84     | 4    | FAT length (sectors)
//   88     | 4    | cluster heap offset (sectors)
//   92     | 4    | cluster count
//   96     | 4    | first cluster of the root directory
//   100    | 4    | serial number
//   104    | 2    | revision
//   106    | 2    | volume flags (not in the checksum)
//   108    | 1    | bytes-per-sector shift (9..12)
//   109    | 1    | sectors-per-cluster shift (bytes per cluster up to 32 MiB)
//   110    | 1    | number of FATs (1 or 2)
//   112    | 1    | percent in use (not in the checksum)
//   510    | 2    | 55 AA
#pragma once

#include <cstddef>

namespace tarvik::exfatboot {

inline constexpr std::size_t kFileSystemName = 3;     // "EXFAT   "
inline constexpr std::size_t kVolumeLength = 72;      // u64, sectors
inline constexpr std::size_t kFatOffset = 80;         // u32, sectors
inline constexpr std::size_t kFatLength = 84;         // u32, sectors
inline constexpr std::size_t kClusterHeapOffset = 88; // u32, sectors
inline constexpr std::size_t kClusterCount = 92;      // u32
inline constexpr std::size_t kRootCluster = 96;       // u32
inline constexpr std::size_t kSerial = 100;           // u32
inline constexpr std::size_t kRevision = 104;         // u16
inline constexpr std::size_t kVolumeFlags = 106;      // u16
inline constexpr std::size_t kBytesPerSectorShift = 108;   // u8, 9..12
inline constexpr std::size_t kSectorsPerClusterShift = 109;  // u8
inline constexpr std::size_t kNumberOfFats = 110;     // u8, 1 or 2
inline constexpr std::size_t kPercentInUse = 112;     // u8
inline constexpr std::size_t kSignature = 510;        // u16, 0xAA55
// The main boot region's 12 sectors, then the backup's.
inline constexpr unsigned kBootRegionSectors = 12;

}  // namespace tarvik::exfatboot
