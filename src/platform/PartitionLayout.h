// Where the volumes of a whole-disk image lie, so that each gets a drive letter as the
// partitions of a real disk do. Reads MBR partition tables (primary entries and the chain
// of extended boot records, which is cut where it loops) and, behind a protective entry
// (type 0xEE), the GUID partition table (util/GptTable.h).
//
//   MBR        Offset | Size | Meaning
//              0x1BE  | 16×4 | entries: +0 status, +4 type, +8 u32 first sector, +12 u32 sectors
//              0x1FE  | 2    | 55 AA
#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <vector>

namespace tarvik::platform {

struct PartitionExtent {
    std::uint64_t startByte = 0;
    std::uint64_t lengthBytes = 0;
    std::uint8_t mbrType = 0;  // kGptPartitionType for GPT partitions
};

inline constexpr std::uint8_t kGptPartitionType = 0xEE;

// The data partitions of a disk in table order: primary ones, then logical ones, then the
// GPT entries. Extents past the end of the source are left out.
std::vector<PartitionExtent> listPartitions(ByteSource& disk);

}  // namespace tarvik::platform
