/*
 * Tests the engine's small text, number and byte helpers, each case a fixed input with the exact
 * output expected. FAT date and time words turn into text only when every field names a real
 * moment. UTF-16 conversion keeps every character, surrogate pairs included. Wildcard masks match
 * case-insensitively unless asked otherwise, and they must stay fast on masks full of stars. The
 * rest covers decimal and hex text, byte comparison, CRLF and LF line reading, path shortening,
 * file type names with a desktop override, and free space lookups.
 */
#include "diskio/Helpers.h"
#include "ports/EngineContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;

TEST(Helpers, FatDateTimeToText) {
    // The time word 0x70A0 has hour 0x70A0 >> 11 = 14 and minute (0x70A0 >> 5) & 63 = 5. The date
    // word 0x2E65 has year 1980 + 23, month 3 and day 5, printed day first.
    EXPECT_EQ(FatDateTimeToText(0x70A0, 0x2E65), "05.03.2003 14:05");
    // A field out of range gives no text: neither a date that no calendar has nor "00.00.1980".
    const auto date = [](unsigned y, unsigned m, unsigned d) { return std::uint16_t((y - 1980) << 9 | m << 5 | d); };
    // Both lambdas pack fields in FAT's layout: year since 1980 above bit 9, month in bits 5 to 8,
    // day in the low five bits; the time word stores seconds halved.
    const auto time = [](unsigned h, unsigned m, unsigned s) { return std::uint16_t(h << 11 | m << 5 | s / 2); };
    struct Case {
        std::uint16_t time, date;
        const char* text;
    } cases[] = {
        {0, 0, ""},                                                   // no date
        {0xFFFF, 0xFFFF, ""},                                         // 2107-15-31 31:63:62, a long-name piece
        {time(12, 0, 0), date(2004, 15, 6), ""},                      // month 15
        {time(12, 0, 0), date(2004, 0, 6), ""},                       // month 0
        {time(12, 0, 0), date(2004, 5, 0), ""},                       // day 0
        {time(12, 0, 0), date(2004, 4, 31), ""},                      // April has 30 days
        {time(12, 0, 0), date(2004, 2, 29), "29.02.2004 12:00"},      // a leap year
        {time(12, 0, 0), date(2003, 2, 29), ""},
        {time(12, 0, 0), date(2100, 2, 29), ""},                      // not a leap year
        {time(24, 0, 0), date(2004, 5, 6), ""},                       // hour 24
        {time(23, 60, 0), date(2004, 5, 6), ""},                      // minute 60
        {time(23, 59, 60), date(2004, 5, 6), ""},                     // second 60
        {time(23, 59, 58), date(2004, 5, 6), "06.05.2004 23:59"},
        {time(0, 0, 0), date(2107, 12, 31), "31.12.2107 00:00"},      // the last day FAT can store
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FatDateTimeToText(c.time, c.date), c.text) << std::hex << c.time << " " << c.date;
        // Decoding and formatting agree: a value decodes exactly when its text is non-empty.
        EXPECT_EQ(DecodeFatDateTime(c.time, c.date).has_value(), *c.text != 0);
    }
    const auto s = DecodeFatDateTime(time(23, 59, 58), date(2004, 5, 6));
    ASSERT_TRUE(s);
    // 58 seconds stored as 29 come back as 58.
    EXPECT_EQ(s->second, 58u);
}

TEST(Helpers, WideToTextKeepsEveryCharacter) {
    const std::vector<std::uint16_t> aL{0x0041, 0x0142, 0x0000};
    // The count only limits how far to read; the zero unit ends the text sooner, so 13 still gives
    // two characters.
    EXPECT_EQ(WideToText(aL, 13), "A\u0142");  // the second unit is Ł's lower case, not "B"
    EXPECT_EQ(WideToText(aL, 1), "A");
    const std::vector<std::uint16_t> lodz{0x0141, 0x00F3, 0x0064, 0x017A};
    EXPECT_EQ(WideToText(lodz, 255), "Łódź");
    const std::vector<std::uint16_t> emoji{0xD83D, 0xDE00, 0xD800, 0x0041};  // pair, lone, A
    // The surrogate pair becomes one code point; the lone high surrogate becomes U+FFFD, and the
    // 'A' after it is kept.
    EXPECT_EQ(WideToText(emoji, 255), "\U0001F600\uFFFDA");
}

TEST(Helpers, MatchesMaskTable) {
    struct Case {
        const char* mask;
        const char* text;
        bool expected;
    };
    // The rows also pin how doubled stars behave: "abc**" rejects "abc" and "**" rejects "" while
    // a single star matches empty text. Any change to the matcher must keep every row.
    const Case cases[] = {
        {"*", "", true},          {"a*", "", false},        {"*.TXT", "read.me.txt", true},
        {"?", "", false},         {"abc*", "abc", true},    {"abc**", "abc", false},
        {"", "", true},           {"", "a", false},         {"*.doc", "report.DOC", true},
        {"r?port.*", "report.txt", true}, {"*x*", "abc", false}, {"??", "łó", true},
        {"**", "", false},        {"**", "a", true},        {"a**b", "ab", true},
        {"*a*b*c", "xaybzc", true}, {"*a*b*c", "xaybz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.text, c.mask), c.expected) << c.mask << " / " << c.text;
    // The trailing true asks for a case-sensitive match, with '?' and '*' passed as the wildcards.
    EXPECT_FALSE(MatchesMask("ABC", "abc", '?', '*', true));
    EXPECT_TRUE(MatchesMask("abc", "abc", '?', '*', true));
}

// Masks of many stars once took time exponential in their length.
TEST(Helpers, MatchesMaskOfManyStarsEndsAtOnce) {
    std::string mask;
    for (int i = 0; i < 32; ++i) mask += "*?";
    const std::string name(200, 'a');
    // Each "*?" pair needs one character, so 32 pairs need at least 32: 31 a's fail, 200 match,
    // and a trailing 'b' can never match a name of a's.
    EXPECT_FALSE(MatchesMask(name.substr(0, 31), mask));
    EXPECT_TRUE(MatchesMask(name, mask));
    EXPECT_FALSE(MatchesMask(name, mask + "b"));
}

TEST(Helpers, NumbersAndHex) {
    EXPECT_EQ(UIntToText(4294967295u), "4294967295");
    EXPECT_EQ(UIntToText(0), "0");
    EXPECT_EQ(WordToHex(0x0AF3), "0AF3");
    EXPECT_EQ(ByteToHex(0x0F), "0F");
    // The digit count is a minimum for padding; longer values are not cut.
    EXPECT_EQ(HexText(0x400, 2), "400");
    EXPECT_EQ(HexText(0x5, 2), "05");
}

TEST(Helpers, ByteTests) {
    std::vector<std::uint8_t> a(512, 0x11), b(512, 0x11);
    b[3] = 0;
    b[400] = 0;
    EXPECT_EQ(CountDifferentBytes(a, b, 512), 2);
    EXPECT_EQ(CountDifferentBytes(a, b, 0), 0);
    // A count of zero or below compares nothing.
    EXPECT_EQ(CountDifferentBytes(a, b, -4), 0);
    const std::vector<std::uint8_t> pk{'P', 'K', 3, 4};
    EXPECT_TRUE(BytesEqual(pk, "PK"));
    EXPECT_TRUE(BytesEqual(pk, ""));
    // BytesEqual tests the text as a prefix of the bytes; an empty text matches and one longer
    // than the bytes does not.
    EXPECT_FALSE(BytesEqual(pk, "PK\x03\x04x"));
}

TEST(Helpers, ReadTextLine) {
    const std::string text = "ab\r\ncd";
    const char* cursor = text.data();
    EXPECT_EQ(ReadTextLine(cursor, text.data() + text.size()), "ab");
    EXPECT_EQ(*cursor, 'c');
    // The last line needs no terminator, and the cursor stops at the end.
    EXPECT_EQ(ReadTextLine(cursor, text.data() + text.size()), "cd");
    EXPECT_EQ(cursor, text.data() + text.size());
    // A lone LF ends a line without losing the character before it.
    const std::string unix = "ab\ncd";
    cursor = unix.data();
    EXPECT_EQ(ReadTextLine(cursor, unix.data() + unix.size()), "ab");
    EXPECT_EQ(*cursor, 'c');
}

TEST(Helpers, ShortenPath) {
    // The full path has 31 characters. At 20 the root "C:\" and "...\" leave room only for
    // "Data\file.txt"; at 30 "Tools\" also fits, giving 26.
    EXPECT_EQ(ShortenPath("C:\\Programs\\Tools\\Data\\file.txt", 20), "C:\\...\\Data\\file.txt");
    EXPECT_EQ(ShortenPath("C:\\Programs\\Tools\\Data\\file.txt", 30), "C:\\...\\Tools\\Data\\file.txt");
    // A limit too small still keeps the root and the last component; a path with nothing between
    // them stays unchanged.
    EXPECT_EQ(ShortenPath("C:\\a\\b", 3), "C:\\...\\b");
    EXPECT_EQ(ShortenPath("C:\\file.txt", 3), "C:\\file.txt");
    EXPECT_EQ(ShortenPath("/home/user/recovered/photos/x.jpg", 20), "/.../photos/x.jpg");
}

TEST(Helpers, ShellTypes) {
    EXPECT_EQ(GetShellFileType("notes.TXT", 0).typeName, "Text Document");
    // An unknown extension gives the upper-cased extension plus " File"; no extension gives
    // "File".
    EXPECT_EQ(GetShellFileType("archive.xyz", 0).typeName, "XYZ File");
    EXPECT_EQ(GetShellFileType("README", 0).typeName, "File");
    EXPECT_EQ(GetShellFileType("Docs", kAttrDirectory).iconIndex, siFolder);
    EngineContext desktop;
    desktop.ShellTypeNames = [](std::string_view name, bool) { return name == "a.txt" ? "From desktop" : ""; };
    std::string name;
    EXPECT_TRUE(GetShellTypeName("a.txt", 0, name, &desktop));
    EXPECT_EQ(name, "From desktop");
    // Where the desktop knows no name, the engine's table answers.
    EXPECT_TRUE(GetShellTypeName("b.txt", 0, name, &desktop));
    EXPECT_EQ(name, "Text Document");
}

TEST(Helpers, FreeSpaceAndRoots) {
    EXPECT_EQ(DriveRootOf("D:\\save\\x.txt"), "D:\\");
    EXPECT_EQ(DriveRootOf("/tmp/does/not/exist/file"), "/tmp");
    EXPECT_GT(GetFreeBytes("/tmp"), 0u);
    EXPECT_EQ(GetFreeBytes("/no/such/folder"), 0u);
    EngineContext engine;
    // A default context reports the NT family.
    EXPECT_TRUE(IsWindowsNT(engine));
}
