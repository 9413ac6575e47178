// Entries that are no file on a FAT16 volume written by mtools and patched as a damaged disk
// has them (tests/fixtures/fat16-odd-entries.sh): a deleted long-name piece that lost its
// attribute byte is not listed (no NUL bytes, no 4 GiB size, no month 15), the Deleted tree
// lists what The Sleuth Kit's fls -rd lists, and saving every deleted file ends without a
// failure, each file as icat reads it; a volume-label entry that owns clusters is listed
// as a file with the condition "label with data" and saved, as fls and icat show it.
#include "FixtureImageTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

struct OddEntriesImage : FixtureImageTest {
    void SetUp() override { UseFixture("fat16-odd-entries"); }
    fs::path originals() const { return fs::path(tree.string() + ".deleted"); }
    // name -> inode of the deleted files that fls -rdp lists in the root folder.
    std::map<std::string, std::string> flsDeleted() {
        const std::string fls = toolOutput("fls -rdp '" + image.string() + "'");
        std::map<std::string, std::string> files;
        const std::regex line(R"(r/r \* (\d+):\t(.+))");
        std::istringstream in(fls);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_match(l, m, line)) files[m[2].str()] = m[1].str();
        }
        return files;
    }
};

TEST_F(OddEntriesImage, ALongNamePieceWithoutItsAttributeIsNoFile) {
    const auto text = cli({"ls", "--deleted"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* never : {"\\x00", "4294967295", "2107-15", "-00 "})
        EXPECT_EQ(text.out.find(never), std::string::npos) << never << "\n" << text.out;

    const auto json = cli({"ls", "--deleted", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::map<std::string, long long> listed;
    const std::regex iso(R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    for (const auto& row : jsonLines(json.out)) {
        if (!row["deleted"].get<bool>()) continue;
        listed[row["name"].get<std::string>()] = row["size"].get<long long>();
        EXPECT_TRUE(row["modified"].is_null() || std::regex_match(row["modified"].get<std::string>(), iso)) << row;
    }
    // The piece that kept its attribute still names the file it began, as for fls.
    const std::map<std::string, long long> expected{
        {"_ONE.TXT", fs::file_size(originals() / "GONE.TXT")},
        {"kept report.txt", fs::file_size(originals() / "kept report.txt")},
        {"Quarterly res", fs::file_size(originals() / "Quarterly results.txt")}};
    EXPECT_EQ(listed, expected);
    if (toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    std::map<std::string, long long> theirs;
    for (const auto& [name, inode] : flsDeleted()) theirs[name] = listed.count(name) ? listed[name] : -1;
    EXPECT_EQ(theirs, listed);
}

TEST_F(OddEntriesImage, SavingEveryDeletedFileEndsWithoutAFailure) {
    const fs::path out = temp / "deleted";
    const auto r = cli({"save", "--deleted", "--all", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(out / "_ONE.TXT") == readFile(originals() / "GONE.TXT"));
    EXPECT_TRUE(readFile(out / "kept report.txt") == readFile(originals() / "kept report.txt"));
    EXPECT_TRUE(readFile(out / "Quarterly res") == readFile(originals() / "Quarterly results.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
    if (toolOutput("command -v icat").empty()) GTEST_SKIP() << "icat (sleuthkit) is not installed";
    for (const auto& [name, inode] : flsDeleted()) {
        const auto bytes = readFile(out / name);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == toolOutput("icat '" + image.string() + "' " + inode))
            << name;
    }
}

TEST_F(OddEntriesImage, ALabelEntryWithDataIsListedAndSaved) {
    const auto json = cli({"ls", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const fs::path original = fs::path(tree.string() + ".hidden") / "SECRET DATA";
    bool seen = false;
    for (const auto& row : jsonLines(json.out)) {
        if (row["name"] != "SECRET DATA") continue;
        seen = true;
        EXPECT_EQ(row["condition"], "label with data");
        EXPECT_EQ(row["size"].get<std::uint64_t>(), fs::file_size(original));
        EXPECT_EQ(row["deleted"], false);
    }
    EXPECT_TRUE(seen) << json.out;
    const auto text = cli({"ls"});
    EXPECT_NE(text.out.find("label with data       SECRET DATA"), std::string::npos) << text.out;

    const fs::path out = temp / "live";
    const auto r = cli({"save", "--all", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto saved = readFile(out / "SECRET DATA");
    EXPECT_TRUE(saved == readFile(original));

    if (toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    const std::string fls = toolOutput("fls -p '" + image.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fls, m, std::regex(R"(r/r (\d+):\tSECRET DATA \(Volume Label Entry\))"))) << fls;
    EXPECT_TRUE(std::string(saved.begin(), saved.end()) == toolOutput("icat '" + image.string() + "' " + m[1].str()));
}

}  // namespace
}  // namespace tarvik::test
