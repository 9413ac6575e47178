/*
 * Decodes the four primary entries of a partition sector and sorts partition type bytes into FAT
 * and extended.
 */
#include "util/PartitionTable.h"

namespace tarvik {

std::array<PartitionEntry, 4> DecodePartitionTable(ByteView sector) {
    std::array<PartitionEntry, 4> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry i starts at 446 + 16 i, so the last entry ends at byte 510; a short buffer stops
        // the loop and leaves the later entries zero-typed.
        const std::size_t at = kPartitionTableOffset + i * kPartitionEntryBytes;
        if (!sector.contains(at, kPartitionEntryBytes)) break;
        entries[i] = {sector.u8or0(at + 4), sector.u32or0(at + 8), sector.u32or0(at + 12)};
    }
    return entries;
}

bool IsFatPartitionType(std::uint8_t type) {
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E: return true;
    default: return false;
    }
}

bool IsExtendedPartitionType(std::uint8_t type) { return type == 0x05 || type == 0x0F; }

}  // namespace tarvik
