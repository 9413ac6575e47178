// FAT entry values: classes, end marks, where an entry lies, and FAT12 entries that
// straddle two sectors.
#include "fat/FatBootRecord.h"
#include "fat/FatEntry.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik::fat {
namespace {

TEST(FatEntry, Classes) {
    struct Case {
        std::uint8_t type;
        std::uint32_t value;
        TFatEntryClass cls;
        bool end;
    };
    const Case cases[] = {
        {ftFat12, 0, feFree, false},          {ftFat12, 1, feUsed, false},
        {ftFat12, 0xFF0, feUsed, false},      {ftFat12, 0xFF1, feBad, false},
        {ftFat12, 0xFF7, feBad, false},       {ftFat12, 0xFF8, feEnd, true},
        {ftFat12, 0xFFF, feEnd, true},        {ftFat16, 0xFF8, feUsed, false},
        {ftFat16, 0xFFF0, feUsed, false},     {ftFat16, 0xFFF1, feBad, false},
        {ftFat16, 0xFFF7, feBad, false},      {ftFat16, 0xFFF8, feEnd, true},
        {ftFat32, 0xFFF8, feUsed, false},     {ftFat32, 0x0FFFFFF0, feUsed, false},
        {ftFat32, 0x0FFFFFF7, feBad, false},  {ftFat32, 0x0FFFFFF8, feEnd, true},
        {ftFat32, 0x0FFFFFFF, feEnd, true},   {ftFat32, 0, feFree, false},
        {ftNone, 0xFFFFFFFF, feUsed, false},  {ftNone, 0, feFree, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyFatEntry(c.type, c.value), c.cls) << int(c.type) << " " << c.value;
        EXPECT_EQ(IsEndOfChain(c.type, c.value), c.end) << int(c.type) << " " << c.value;
    }
}

TEST(FatEntry, Locations) {
    // FAT12 entry 341 starts at byte 511: the last byte of the first FAT sector.
    FatEntryLocation at = LocateFatEntry(ftFat12, 341, 0, 512, 9, 1);
    EXPECT_EQ(at.sector, 1u);
    EXPECT_EQ(at.within, 511u);
    EXPECT_TRUE(at.straddles);
    at = LocateFatEntry(ftFat12, 342, 1, 512, 9, 1);  // byte 513 of the second copy
    EXPECT_EQ(at.sector, 1u + 9 + 1);
    EXPECT_EQ(at.within, 1u);
    EXPECT_FALSE(at.straddles);
    at = LocateFatEntry(ftFat16, 300, 0, 512, 20, 4);
    EXPECT_EQ(at.sector, 4u + 1);
    EXPECT_EQ(at.within, 88u);
    at = LocateFatEntry(ftFat32, 200, 1, 512, 100, 32);
    EXPECT_EQ(at.sector, 32u + 100 + 1);
    EXPECT_EQ(at.within, 288u);
    EXPECT_FALSE(at.straddles);
}

TEST(FatEntry, Fat12EntriesAcrossASectorEnd) {
    std::vector<std::uint8_t> pair(1024, 0);
    pair[511] = 0xAB;  // entry 341 (odd): low nibble of 511 belongs to entry 340
    pair[512] = 0xCD;
    EXPECT_EQ(DecodeFatEntry(ftFat12, 341, pair, 511), 0xCDAu);
    pair[510] = 0x34;  // entry 340 (even) at 510: 0x34 and the low nibble of 511
    EXPECT_EQ(DecodeFatEntry(ftFat12, 340, pair, 510), 0xB34u);
}

TEST(FatEntry, Values) {
    std::vector<std::uint8_t> s(512, 0);
    s[4] = 0xFF; s[5] = 0xFF; s[6] = 0xFF; s[7] = 0x1F;
    EXPECT_EQ(DecodeFatEntry(ftFat32, 1, s, 4), 0x0FFFFFFFu);  // the top four bits are dropped
    s[8] = 0xF1; s[9] = 0xFF;
    EXPECT_EQ(DecodeFatEntry(ftFat16, 4, s, 8), 0xFFF1u);
    // Bytes outside the buffer read as 0, never outside it.
    EXPECT_EQ(DecodeFatEntry(ftFat32, 1, s, 510), 0u);
}

}  // namespace
}  // namespace tarvik::fat
