// The directory entry decoder, 8.3 names, DisplayName and the list's column order, on
// crafted bytes and texts.
#include "fat/DirEntry.h"
#include "fat/DisplayName.h"
#include "fat/ListCompare.h"
#include "fat/Options.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace tarvik::fat {
namespace {

std::array<std::uint8_t, 32> named(const char (&name)[12], std::uint8_t caseBits = 0) {
    std::array<std::uint8_t, 32> e{};
    std::memcpy(e.data(), name, 11);
    e[12] = caseBits;
    return e;
}

TEST(DirEntry, ShortNames) {
    struct Case {
        std::array<std::uint8_t, 32> entry;
        std::string expected;
    } cases[] = {
        {named("README  TXT"), "README.TXT"},
        {named("A B     C  "), "AB.C"},
        {named("FOLDER     "), "FOLDER"},
        {named("README  TXT", kLowerCaseBase), "readme.TXT"},
        {named("README  TXT", kLowerCaseBase | kLowerCaseExtension), "readme.txt"},
        {named("\x80T      TXT"), "\xC3\x87T.TXT"},      // 0x80 is C cedilla in code page 437
        {named("\x05" "ABC    TXT"), "\x05" "ABC.TXT"},  // no translation of a leading 0x05
        {named("\xE5OO     TXT"), "\xE5OO.TXT"},         // the deleted marker stays a raw byte
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortName(c.entry), c.expected);
}

TEST(DirEntry, LabelNames) {
    EXPECT_EQ(FormatLabelName(named("SECRET DATA")), "SECRET DATA");  // no dot, the blank stays
    EXPECT_EQ(FormatLabelName(named("MY DISK    ")), "MY DISK");
    EXPECT_EQ(FormatLabelName(named("\xE5Y DISK    ")), "\xE5Y DISK");
    EXPECT_EQ(FormatLabelName(named("\x80          ")), "\xC3\x87");
}

TEST(DirEntry, FieldsAndLongNamePieces) {
    std::array<std::uint8_t, 32> e{};
    e[11] = 0x20;
    e[20] = 0x01, e[21] = 0x00;  // cluster high 0x0001
    e[26] = 0x34, e[27] = 0x12;  // cluster low 0x1234
    e[22] = 0x21, e[23] = 0x43;
    e[24] = 0x65, e[25] = 0x87;
    e[28] = 0x78, e[29] = 0x56, e[30] = 0x34, e[31] = 0x12;
    const DirEntryFields f = DecodeDirEntry(e);
    EXPECT_EQ(f.FirstCluster, 0x00011234u);
    EXPECT_EQ(f.Time, 0x4321u);
    EXPECT_EQ(f.Date, 0x8765u);
    EXPECT_EQ(f.Size, 0x12345678u);

    std::array<std::uint8_t, 32> piece{};
    piece[0] = 0x41;
    piece[11] = kAttrLongName;
    const std::uint8_t at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i) piece[at[i]] = static_cast<std::uint8_t>('a' + i);
    EXPECT_TRUE(IsLongNamePiece(piece));
    const auto units = LongNameUnits(piece);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(units[i], 'a' + i);
    piece[26] = 1;  // a first cluster: not a piece
    EXPECT_FALSE(IsLongNamePiece(piece));
}

TEST(DisplayName, ReplacesTheFirstMarker) {
    struct Case {
        const char* name;
        const char* marker;
        const char* shown;
    };
    for (const Case c : {Case{"\xE5OO.TXT", "_", "_OO.TXT"}, Case{"\xE5OO.TXT", "__", "__OO.TXT"},
                         Case{"\xE5" "A\xE5", "#", "#A\xE5"},  // only the first
                         // 0xE5 leading a three-byte character is part of the name: U+590F.
                         Case{"\xE5\xA4\x8F.txt", "_", "\xE5\xA4\x8F.txt"}, Case{"live.txt", "_", "live.txt"}})
        EXPECT_EQ(DisplayName(c.name, c.marker), c.shown) << c.shown;
}

TEST(ListCompare, ColumnRules) {
    struct Case {
        std::uint32_t column;
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {0, "apple", "Banana", -1},
        {0, "a.txt", "A.txt", -1},  // same letters: lower case first
        {0, "same", "same", 0},
        {0, "cluster 3", "cluster 2786", -1},  // numbers in names by their value
        {0, "cluster 10 (root)", "cluster 9", 1},
        {0, "File2.txt", "file10.txt", -1},
        {0, "a7b", "a7", 1},
        {0, "a01", "a1", -1},  // the same number: alphabetically
        {0, "v2.10", "v2.9", 1},
        {0, "x99999999999999999999", "x100000000000000000000", -1},  // longer than 64 bits
        {4, "good 5%", "good 50%", -1},
        {1, "", "0", 0},
        {1, "9", "10", -1},
        {1, "4294967295", "2147483648", 1},  // sizes past 2^31 stay in order
        {3, "120", "33", 1},
        {2, "31.12.1999 23:59", "01.01.2000 00:00", -1},
        {2, "01.01.2000 23:59", "01.01.2000 00:00", 0},  // the time is not compared
        {2, "00.00.1980 00:00", "01.01.2000 00:00", 0},  // no valid date: equal
        {2, "29.02.2001 00:00", "01.01.2000 00:00", 0},
        {2, "29.02.2000 00:00", "01.03.2000 00:00", -1},
        {4, "good", "poor", -1},
        {5, "Text Document", "File", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareColumnTexts(c.column, c.a, c.b), c.expected) << c.column << " " << c.a << " " << c.b;
}

}  // namespace
}  // namespace tarvik::fat
