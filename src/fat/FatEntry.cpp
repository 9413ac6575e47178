/*
 * Locates entry N of a FAT copy as a sector and byte offset, decodes its value from the sector
 * bytes the caller read, and classifies that value as free, used, bad or end of chain. Locate
 * comes first; when it reports a straddle, the next sector must follow the first in the bytes
 * passed to decode.
 */
#include "fat/FatEntry.h"

#include "fat/FatBootRecord.h"
#include "util/ByteView.h"

namespace tarvik::fat {

namespace {

struct Marks {
    std::uint32_t lastUsed, lastBad;
};

// Values above lastUsed up to lastBad classify as bad, and higher ones as end of chain.
Marks marksOf(std::uint8_t type) {
    switch (type) {
    case ftFat12: return {0xFF0, 0xFF7};
    case ftFat16: return {0xFFF0, 0xFFF7};
    default: return {0x0FFFFFF0, 0x0FFFFFF7};
    }
}

}  // namespace

TFatEntryClass ClassifyFatEntry(std::uint8_t FatType, std::uint32_t Value) {
    if (Value == 0) return feFree;
    // An unknown type has no marks, so every nonzero value counts as used.
    if (FatType < ftFat12 || FatType > ftFat32) return feUsed;
    const Marks m = marksOf(FatType);
    if (Value <= m.lastUsed) return feUsed;
    if (Value <= m.lastBad) return feBad;
    return feEnd;
}

// Agrees with feEnd of ClassifyFatEntry for the three types, but an unknown type never ends a
// chain.
bool IsEndOfChain(std::uint8_t FatType, std::uint32_t Value) {
    switch (FatType) {
    case ftFat12: return Value >= 0xFF8;
    case ftFat16: return Value >= 0xFFF8;
    case ftFat32: return Value >= 0x0FFFFFF8;
    default: return false;
    }
}

FatEntryLocation LocateFatEntry(std::uint8_t FatType, std::uint32_t N, std::uint8_t copy,
                                std::uint32_t bytesPerSector, std::uint32_t fatSize,
                                std::uint32_t reservedSectors) {
    std::uint64_t offset = 0;
    switch (FatType) {
    // FAT12 example: N = 341 gives 341 + 170 = 511, the last byte of a 512-byte sector, so the
    // entry straddles.
    case ftFat12: offset = std::uint64_t(N) + N / 2; break;
    case ftFat16: offset = std::uint64_t(N) * 2; break;
    default: offset = std::uint64_t(N) * 4; break;
    }
    FatEntryLocation at;
    at.sector = static_cast<std::uint32_t>(offset / bytesPerSector + std::uint64_t(copy) * fatSize + reservedSectors);
    at.within = static_cast<std::uint32_t>(offset % bytesPerSector);
    at.straddles = FatType == ftFat12 && at.within == bytesPerSector - 1;
    return at;
}

std::uint32_t DecodeFatEntry(std::uint8_t FatType, std::uint32_t N, std::span<const std::uint8_t> sectors,
                             std::uint32_t within) {
    const ByteView v(sectors);
    switch (FatType) {
    case ftFat12: {
        const std::uint16_t word = v.u16or0(within);
        return (N & 1) ? word >> 4 : word & 0xFFFu;
    }
    case ftFat16: return v.u16or0(within);
    default: return v.u32or0(within) & 0x0FFFFFFFu;
    }
}

}  // namespace tarvik::fat
