// The small rules of the command line's words: the nearest subcommand to a mistyped one,
// the tree a printed path names, text dates and names from a disk in text output.
#include "cli/FatSource.h"
#include "cli/NearestName.h"
#include "cli/Output.h"

#include <gtest/gtest.h>

namespace tarvik::cli {
namespace {

TEST(NearestName, NamesTheClosestSubcommandWhenItIsClose) {
    const std::vector<std::string> names{"ls", "save", "cat", "find", "ntfs-scan", "ntfs-recover", "drives", "devices"};
    const struct {
        const char* word;
        std::optional<std::string> nearest;
    } cases[] = {{"lss", "ls"},          {"sav", "save"},         {"ntfs-sacn", "ntfs-scan"}, {"drive", "drives"},
                 {"device", "devices"},  {"xyzzy", std::nullopt}, {"ntfs", std::nullopt},     {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(NearestName(c.word, names), c.nearest) << c.word;
}

TEST(TreePath, ALeadingTreeNamePicksTheTree) {
    const struct {
        const char* path;
        TopFolder otherwise;
        TopFolder top;
        const char* rest;
    } cases[] = {
        {"Docs/Old", TopFolder::Root, TopFolder::Root, "Docs/Old"},
        {"Docs/Old", TopFolder::Deleted, TopFolder::Deleted, "Docs/Old"},
        {"Root/Docs/Old", TopFolder::Deleted, TopFolder::Root, "Docs/Old"},
        {"Deleted/_ELETED.TXT", TopFolder::Root, TopFolder::Deleted, "_ELETED.TXT"},
        {"deleted/x", TopFolder::Root, TopFolder::Deleted, "x"},
        {"Lost", TopFolder::Root, TopFolder::Lost, ""},
        {"Searched/a.txt", TopFolder::Root, TopFolder::Searched, "a.txt"},
        {"Rooted/a.txt", TopFolder::Root, TopFolder::Root, "Rooted/a.txt"},
        {"", TopFolder::Root, TopFolder::Root, ""},
    };
    for (const auto& c : cases) {
        const auto split = SplitTreePath(c.path, c.otherwise);
        EXPECT_EQ(split.top, c.top) << c.path;
        EXPECT_EQ(split.rest, c.rest) << c.path;
    }
}

TEST(TextOutput, OneDateFormatAndEscapedControlCharacters) {
    // 2004-05-06 12:54:56 as FAT stores it: date (24 << 9 | 5 << 5 | 6), time (12 << 11 | 54 << 5 | 28).
    const std::uint16_t date = (24 << 9) | (5 << 5) | 6, time = (12 << 11) | (54 << 5) | 28;
    EXPECT_EQ(FatDateText(time, date), "2004-05-06 12:54:56");
    EXPECT_EQ(FatDateIso(time, date), "2004-05-06T12:54:56");
    EXPECT_EQ(FatDateText(time, 0), "");
    EXPECT_EQ(FatDateIso(0xFFFF, 0xFFFF), "");  // month 15: null in JSON, never "2107-15-31"
    EXPECT_EQ(FatDateIso(time, date | 0x1E0), "");
    // 2004-05-06 12:54:56 UTC as a FILETIME: 100 ns ticks since 1601.
    const std::uint64_t fileTime = (1083848096ull + 11644473600ull) * 10000000ull;
    EXPECT_EQ(NtfsDateText(fileTime), "2004-05-06 12:54:56");
    EXPECT_EQ(NtfsDateIso(fileTime), "2004-05-06T12:54:56Z");
    EXPECT_EQ(PrintableText("a\x1b[2Jb\nc\x7f"), "a\\x1B[2Jb\\x0Ac\\x7F");
    EXPECT_EQ(PrintableText("Łódź café"), "Łódź café");
}

}  // namespace
}  // namespace tarvik::cli
