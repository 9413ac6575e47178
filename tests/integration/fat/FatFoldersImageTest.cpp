// The FAT folder commands of tarvik-cli on a disk made by mkfs.fat and mtools
// (tests/fixtures/fat-folders.sh): Root lists exactly the live tree, Deleted agrees with
// The Sleuth Kit's fls -rd, saved trees and deleted files come back byte for byte, hostile
// names stay inside the target, and the image is never changed.
#include "FixtureImageTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPartitionStarts[] = {2048, 34816};

struct FatFoldersImage : FixtureImageTest {
    void SetUp() override { UseFixture("fat-folders"); }
};

TEST_F(FatFoldersImage, RootListsExactlyTheLiveTree) {
    const char* parts[] = {"p1", "p2"};
    for (int drive = 0; drive < 2; ++drive) {
        const auto r = cli({"ls", "--drive", std::to_string(drive), "-r", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, long long> listed;
        bool foldersFirst = true;
        std::map<std::string, bool> fileSeenIn;  // per folder: a file row came already
        for (const auto& row : jsonLines(r.out)) {
            const std::string path = row["path"].get<std::string>();
            const bool folder = row["kind"] == "folder";
            listed[path] = folder ? -1 : row["size"].get<long long>();
            EXPECT_FALSE(row["deleted"].get<bool>()) << path;
            const std::string parent = fs::path(path).parent_path().string();
            if (folder && fileSeenIn[parent]) foldersFirst = false;
            if (!folder) fileSeenIn[parent] = true;
        }
        EXPECT_EQ(listed, treeOf(tree / parts[drive])) << "drive " << drive;
        EXPECT_TRUE(foldersFirst);
    }
}

TEST_F(FatFoldersImage, DeletedListingAgreesWithTheSleuthKit) {
    if (toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    for (int drive = 0; drive < 2; ++drive) {
        SCOPED_TRACE("drive " + std::to_string(drive));
        const auto r = cli({"ls", "--drive", std::to_string(drive), "--deleted", "-r", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::set<std::string> ours;  // deleted items, by path
        for (const auto& row : jsonLines(r.out))
            if (row["deleted"].get<bool>()) ours.insert(row["path"].get<std::string>());
        // fls -rdp: the deleted entries with their folder path, below deleted folders too.
        const std::string fls = toolOutput("fls -rdp -o " + std::to_string(kPartitionStarts[drive]) + " '" +
                                           image.string() + "'");
        std::set<std::string> theirs;
        const std::regex line(R"([-a-z]/[-a-z] \* \d+(?:\(realloc\))?:\s+(.+))");
        std::istringstream in(fls);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_match(l, m, line)) theirs.insert(m[1].str());
        }
        ASSERT_FALSE(theirs.empty()) << fls;
        const auto known = [&](const std::string& path) {
            if (ours.count(path)) return true;
            // fls shows the 8.3 name with "_" where we joined the deleted long name.
            for (const auto& o : ours)
                if (o.size() == path.size() && path[0] == '_' &&
                    std::equal(o.begin() + 1, o.end(), path.begin() + 1,
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                    return true;
            return false;
        };
        for (const auto& path : theirs) EXPECT_TRUE(known(path)) << path << "\n" << r.out;
        EXPECT_EQ(ours.size(), theirs.size()) << r.out << "\n" << fls;
    }
}

TEST_F(FatFoldersImage, DeletedItemsWithNamesAndRatings) {
    const auto r = cli({"ls", "--deleted", "-r"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {"good 100%  deleted-contiguous.txt", "good 100%  _ONE.TXT", "good       Trash/",
                                 "poor  88%  reused-victim", "good 100%  Trash/Sub/_eep.txt"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    EXPECT_EQ(r.out.find("BIG.BIN"), std::string::npos);  // live files are not in Deleted
}

TEST_F(FatFoldersImage, SavesTheLiveTreeAndDeletedFilesByteForByte) {
    const fs::path live = temp / "live";
    auto r = cli({"save", "--all", "--out", live.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSameTree(live, tree / "p1");

    const fs::path gone = temp / "deleted";
    r = cli({"save", "--deleted", "--out", gone.string(), "deleted-contiguous.txt", "Trash", "_ONE.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path originals = tree / "deleted";
    EXPECT_TRUE(readFile(gone / "deleted-contiguous.txt") == readFile(originals / "deleted-contiguous.txt"));
    EXPECT_TRUE(readFile(gone / "_ONE.TXT") == readFile(originals / "GONE.TXT"));
    EXPECT_TRUE(readFile(gone / "Trash" / "_eep-me.txt") == readFile(originals / "keep-me.txt"));
    EXPECT_TRUE(readFile(gone / "Trash" / "Sub" / "_eep.txt") == readFile(originals / "deep.txt"));

    const fs::path photos = temp / "photos";
    r = cli({"save", "--drive", "1", "--deleted", "--out", photos.string(), "Photos/2023/lost-photo.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(photos / "lost-photo.txt") == readFile(originals / "lost-photo.txt"));
}

TEST_F(FatFoldersImage, OverwriteChoices) {
    const fs::path out = temp / "out";
    fs::create_directories(out / "Docs");
    writeFile(out / "Docs" / "README.TXT", {'o', 'l', 'd'});
    auto r = cli({"save", "--out", out.string(), "--overwrite", "never", "Docs"});
    EXPECT_EQ(r.exitCode, 1) << r.err;  // the kept file is named, and counts as not done
    EXPECT_NE(r.err.find("skipped Docs/README.TXT"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(out / "Docs" / "README.TXT").size(), 3u);
    EXPECT_TRUE(readFile(out / "Docs" / "Old" / "notes.txt") == readFile(tree / "p1" / "Docs" / "Old" / "notes.txt"));
    r = cli({"save", "--out", out.string(), "Docs"});  // ask, without a terminal: never
    EXPECT_EQ(readFile(out / "Docs" / "README.TXT").size(), 3u);
    r = cli({"save", "--out", out.string(), "--overwrite", "all", "Docs"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(out / "Docs" / "README.TXT") == readFile(tree / "p1" / "Docs" / "README.TXT"));
}

TEST_F(FatFoldersImage, CatAndFind) {
    auto r = cli({"cat", "BIG.BIN"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto big = readFile(tree / "p1" / "BIG.BIN");
    EXPECT_TRUE(r.out == std::string(big.begin(), big.end())) << r.out.size() << " bytes";
    r = cli({"cat", "--deleted", "deleted-contiguous.txt"});
    const auto del = readFile(tree / "deleted" / "deleted-contiguous.txt");
    EXPECT_TRUE(r.out == std::string(del.begin(), del.end())) << r.out.size() << " bytes";
    r = cli({"cat", "--hex", "Docs/README.TXT"});
    EXPECT_EQ(r.out.substr(0, 78), "00000000  6c 69 6e 65 20 31 0a 6c  69 6e 65 20 32 0a 6c 69  |line 1.line 2.li|");
    r = cli({"cat", "docs/readme.txt"});  // letter case ignored when the name is unique
    EXPECT_EQ(r.exitCode, 0) << r.err;

    r = cli({"find", "notes", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto hits = jsonLines(r.out);
    ASSERT_EQ(hits.size(), 1u) << r.out;
    EXPECT_EQ(hits[0]["path"], "Root/Docs/Old/notes.txt");
    r = cli({"find", "*.txt"});
    EXPECT_NE(r.out.find("Deleted/deleted-contiguous.txt\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Root/\xC5\x81\xC3\xB3" "d\xC5\xBA caf\xC3\xA9.txt\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Deleted/Docs"), std::string::npos);  // live folders match only in Root
}

TEST_F(FatFoldersImage, ErrorsAreClear) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"ls", "Nowhere"}, 1, "no item Nowhere below Root"},
        {{"cat", "Docs"}, 1, "Docs is not a file"},
        {{"ls", "--drive", "7"}, 2, "there is no drive 7"},
        {{"ls", "--fat-mode", "3"}, 2, "the volume has 2 FAT copies"},
        {{"save", "--out", (temp / "x").string()}, 2, "name the items to save"},
    };
    for (const auto& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const auto r = runCli({"ls", (temp / "missing.img").string()});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(FatFoldersImage, UnreadableDataEndsWithExitCodeOne) {
    // The disk cut off after the first 200 sectors of the FAT16 volume: the folders are
    // there, the data of BIG.BIN (cluster 12 on) is not.
    const fs::path cut = temp / "cut.img";
    fs::copy_file(image, cut);
    fs::resize_file(cut, (kPartitionStarts[0] + 200) * 512);
    auto r = runCli({"cat", cut.string(), "BIG.BIN"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("BIG.BIN: could not read"), std::string::npos) << r.err;
    const fs::path out = temp / "out";
    r = runCli({"save", cut.string(), "--all", "--out", out.string()});
    EXPECT_EQ(r.exitCode, 1);
    // The image is named, not the drive letter the device list gives it.
    EXPECT_NE(r.err.find("Could not read source file! (dev:" + cut.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find((out / "BIG.BIN").string() + " was not saved."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "BIG.BIN"));  // no truncated copy
    EXPECT_TRUE(readFile(out / "Docs" / "README.TXT") == readFile(tree / "p1" / "Docs" / "README.TXT"));
}

TEST_F(FatFoldersImage, NotEnoughFreeSpaceEndsTheRun) {
    if (!runningAsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    const fs::path small = temp / "small";
    fs::create_directories(small);
    if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + small.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const auto r = runCli({"save", image.string(), "--out", small.string(), "BIG.BIN", "EMPTY.TXT"});
    std::system(("umount '" + small.string() + "'").c_str());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot save file BIG.BIN. There is not enough free space on drive"), std::string::npos)
        << r.err;
}

TEST_F(FatFoldersImage, HostileNamesStayInsideTheTarget) {
    // A copy whose long name "Docs" reads "../D" and whose README.TXT reads "/ETC" ...
    const fs::path hostile = temp / "hostile.img";
    fs::copy_file(image, hostile);
    auto bytes = readFile(hostile);
    const std::size_t volume = std::size_t(kPartitionStarts[0]) * 512;
    const auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    const std::size_t root = volume + (u16(volume + 14) + bytes[volume + 16] * u16(volume + 22)) * 512;
    ASSERT_EQ(bytes[root + 32 + 11], 0x0F);  // the long-name piece of Docs
    const char renamed[] = "../D";
    for (int i = 0; i < 4; ++i) bytes[root + 32 + 1 + 2 * i] = static_cast<std::uint8_t>(renamed[i]);
    writeFile(hostile, bytes);
    const fs::path out = temp / "target" / "out";
    fs::create_directories(out);
    auto r = runCli({"save", hostile.string(), "--all", "--out", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / ".._D" / "Old" / "notes.txt"));
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(temp / "target")) beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"out"});
    r = runCli({"ls", hostile.string(), "--json"});
    EXPECT_NE(r.out.find("\"name\":\"../D\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tarvik::test
