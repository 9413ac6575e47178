// Entries of the file allocation table: where entry N lies, its value, and what the value
// means. Pure; the drive reads the sectors (FatTable.cpp).
//
// Entry N of one FAT copy starts at byte
//   FAT12: N + N div 2   (12 bits; odd N in the upper 12 bits of the 16-bit word)
//   FAT16: 2 x N         (16 bits)
//   FAT32: 4 x N         (low 28 bits of 32; the top four are reserved)
// A FAT12 entry may start on the last byte of a sector and end in the next one.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik::fat {

// Values are bits, so that callers can test for several classes at once.
enum TFatEntryClass : std::uint8_t { feUsed = 1, feFree = 2, feBad = 4, feEnd = 8 };

TFatEntryClass ClassifyFatEntry(std::uint8_t FatType, std::uint32_t Value);
bool IsEndOfChain(std::uint8_t FatType, std::uint32_t Value);

struct FatEntryLocation {
    std::uint32_t sector = 0;  // volume-relative
    std::uint32_t within = 0;  // byte offset in that sector
    bool straddles = false;    // FAT12 entry whose second byte is in the next sector
};

// Where entry N of FAT copy `copy` lies. bytesPerSector must not be 0.
FatEntryLocation LocateFatEntry(std::uint8_t FatType, std::uint32_t N, std::uint8_t copy,
                                std::uint32_t bytesPerSector, std::uint32_t fatSize,
                                std::uint32_t reservedSectors);

// The value of entry N from the bytes at `within` of `sectors` (the sector, followed by the
// next one when the entry straddles). 0 when the bytes are not there.
std::uint32_t DecodeFatEntry(std::uint8_t FatType, std::uint32_t N, std::span<const std::uint8_t> sectors,
                             std::uint32_t within);

}  // namespace tarvik::fat
