// The FAT boot sector's fields (FAT12/16/32), named once for the decoder, the probes and the
// sector analyser's rebuilt records. Little-endian.
//
// Offset | Size | Meaning
//      0 |    1 | jump instruction (0xEB or 0xE9)
//      3 |    8 | OEM name
//     11 |    2 | bytes per sector
//     13 |    1 | sectors per cluster
//     14 |    2 | reserved sectors
//     16 |    1 | number of FATs
//     17 |    2 | root directory entries (FAT12/16)
//     19 |    2 | total sectors, 16-bit (0: use offset 32)
//     21 |    1 | media byte
//     22 |    2 | sectors per FAT, 16-bit (0: use offset 36)
//     32 |    4 | total sectors, 32-bit
// FAT12/16 form:
//     39 |    4 | volume serial number
//     43 |   11 | volume label
// FAT32 form:
//     36 |    4 | sectors per FAT
//     44 |    4 | root directory cluster
//     50 |    2 | sector of the backup boot sector
//     67 |    4 | volume serial number
//     71 |   11 | volume label
//    510 |    2 | signature 0xAA55 (the sector, not the 90-byte record)
#pragma once

#include "util/ByteView.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvik::fatboot {

struct Field {
    std::size_t at;
    std::size_t size;
};

inline constexpr Field kJump{0, 1};
inline constexpr Field kOemName{3, 8};
inline constexpr Field kBytesPerSector{11, 2};
inline constexpr Field kSectorsPerCluster{13, 1};
inline constexpr Field kReservedSectors{14, 2};
inline constexpr Field kNumberOfFats{16, 1};
inline constexpr Field kRootEntries{17, 2};
inline constexpr Field kTotalSectors16{19, 2};
inline constexpr Field kMedia{21, 1};
inline constexpr Field kFatSize16{22, 2};
inline constexpr Field kTotalSectors32{32, 4};
inline constexpr Field kSerial16{39, 4};
inline constexpr Field kLabel16{43, 11};
inline constexpr Field kFatSize32{36, 4};
inline constexpr Field kRootCluster{44, 4};
inline constexpr Field kBackupBootSector{50, 2};
inline constexpr Field kSerial32{67, 4};
inline constexpr Field kLabel32{71, 11};
inline constexpr Field kSignature{510, 2};
inline constexpr std::uint16_t kSignatureValue = 0xAA55;

// Stores a number into its field of a record being built.
inline void put(std::span<std::uint8_t> record, Field field, std::uint64_t value) {
    putLE(record, field.at, value, field.size);
}

}  // namespace tarvik::fatboot
