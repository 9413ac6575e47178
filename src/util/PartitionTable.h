// The classic partition table of sector 0 and of each extended table: four 16-byte entries
// from byte 446. Pure; the drive list and the drive map read the sectors and walk the chain.
//
// Offset in entry | Size | Meaning
//               4 |    1 | partition type
//               8 |    4 | start sector (relative: see DriveList.cpp)
//              12 |    4 | number of sectors
// The boot flag, the CHS fields and the 55 AA signature are not looked at.
#pragma once

#include "util/ByteView.h"

#include <array>
#include <cstdint>

namespace tarvik {

inline constexpr std::size_t kPartitionTableOffset = 446;
inline constexpr std::size_t kPartitionEntryBytes = 16;

struct PartitionEntry {
    std::uint8_t type = 0;
    std::uint32_t start = 0;
    std::uint32_t sectors = 0;
};

// The four entries; entries the buffer does not hold read as empty.
std::array<PartitionEntry, 4> DecodePartitionTable(ByteView sector);

// 0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E.
bool IsFatPartitionType(std::uint8_t type);
// 0x05, 0x0F.
bool IsExtendedPartitionType(std::uint8_t type);

}  // namespace tarvik
