// A volume that mkfs.fat -F 32 made with far fewer clusters than FAT32 is meant to have
// (tests/fixtures/fat32-small.sh): it is read as FAT32, as Linux mounts it, with the label and
// serial number of the FAT32 fields, and its live and deleted files are listed and saved as
// The Sleuth Kit reads the volume when told it is FAT32 (fls/icat -f fat32), byte for byte.
#include "FixtureImageTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

struct SmallFat32Image : FixtureImageTest {
    void SetUp() override {
        UseFixture("fat32-small");
        if (!image.empty() && toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    }
    // path -> inode of fls -f fat32 -rp (deleted: only the entries marked "*"), files only.
    std::map<std::string, std::string> flsFiles(bool deleted) {
        const std::string fls = toolOutput("fls -f fat32 -rp " + std::string(deleted ? "-d " : "-u ") + "'" +
                                           image.string() + "'");
        std::map<std::string, std::string> files;
        const std::regex line(R"(r/r (?:\* )?(\d+):\t(.+))");
        std::istringstream in(fls);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_match(l, m, line) && m[2].str().find("(Volume Label Entry)") == std::string::npos)
                files[m[2].str()] = m[1].str();
        }
        return files;
    }
    std::string icat(const std::string& inode) {
        return toolOutput("icat -f fat32 '" + image.string() + "' " + inode);
    }
};

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(SmallFat32Image, ReadAsFat32WithTheFat32LabelAndSerial) {
    auto r = cli({"probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("FAT32, 8388608 bytes, label \"SMALL32\", SN 5A11-32F0"), std::string::npos) << r.out;
    r = cli({"drives", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_FALSE(rows.empty());
    const auto& d = rows[0];
    EXPECT_EQ(d["fat_type"], "FAT32");
    EXPECT_EQ(d["label"], "SMALL32");
    const std::string fs = toolOutput("fsstat -f fat32 '" + image.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(Total Cluster Range: 2 - (\d+))"))) << fs;
    EXPECT_EQ(d["cluster_count"], std::stoul(m[1].str()) - 1);
    EXPECT_LT(d["cluster_count"].get<unsigned>(), 65525u);
}

TEST_F(SmallFat32Image, LiveFilesAsTheSleuthKitListsAndReadsThem) {
    const auto r = cli({"ls", "-r", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, long long> listed;
    for (const auto& row : jsonLines(r.out))
        listed[row["path"].get<std::string>()] = row["kind"] == "folder" ? -1 : row["size"].get<long long>();
    EXPECT_EQ(listed, treeOf(tree));

    const auto theirs = flsFiles(false);
    ASSERT_FALSE(theirs.empty());
    const fs::path out = temp / "live";
    const auto saved = cli({"save", "--all", "--out", out.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    expectSameTree(out, tree);
    for (const auto& [path, inode] : theirs) {
        EXPECT_TRUE(listed.count(path)) << path;
        EXPECT_TRUE(text(readFile(out / path)) == icat(inode)) << path;  // BIG.BIN is split in two
    }
}

TEST_F(SmallFat32Image, DeletedFileAsTheSleuthKitRecoversIt) {
    const auto theirs = flsFiles(true);
    ASSERT_EQ(theirs.size(), 1u);
    ASSERT_EQ(theirs.begin()->first, "_ONE.TXT");
    const auto r = cli({"ls", "--deleted", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> deleted;
    for (const auto& row : jsonLines(r.out))
        if (row["deleted"].get<bool>()) deleted.push_back(row["path"].get<std::string>());
    EXPECT_EQ(deleted, std::vector<std::string>{"_ONE.TXT"});
    const fs::path out = temp / "deleted";
    const auto saved = cli({"save", "--deleted", "--out", out.string(), "_ONE.TXT"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto bytes = readFile(out / "_ONE.TXT");
    EXPECT_TRUE(bytes == readFile(fs::path(tree.string() + ".deleted") / "GONE.TXT"));
    EXPECT_TRUE(text(bytes) == icat(theirs.begin()->second));
}

}  // namespace
}  // namespace tarvik::test
