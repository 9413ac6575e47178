// Crafted GUID partition tables: the sectors of a protective MBR, both headers and both
// entry arrays with their CRC32s, for the decoder's and the drive list's tests.
#pragma once

#include "util/GptTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

inline const GptGuid kEfiSystemType = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                       0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
inline const GptGuid kBasicDataType = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                       0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

struct GptTestEntry {
    GptGuid type{};
    std::uint64_t first = 0, last = 0;
    std::string name;  // ASCII
};

// Sector number -> 512 bytes: MBR with one 0xEE entry, header at 1 and array at 2..33, the
// backup array at total-33 and the backup header at total-1. 128 entries of 128 bytes.
std::map<std::uint64_t, std::vector<std::uint8_t>> GptSectors(std::uint64_t totalSectors,
                                                              const std::vector<GptTestEntry>& entries);

// Recomputes the CRC32 of the header in a sector after a test changed it.
void ResealGptHeader(std::vector<std::uint8_t>& sector);

}  // namespace tarvik::test
