// FAT12, FAT16 and FAT32 volumes that mkfs.fat made with 4,096-byte sectors, and a FAT16 volume
// of 2,048-byte sectors (tests/fixtures/large-sectors-content.sh): probed, listed and saved as
// The Sleuth Kit reads them (fsstat, fls, icat), byte for byte, the deleted file included; and
// a disk whose partition entry of such a volume is gone: the lost-drive search finds it at its
// start and its files come back; and a disk partitioned with 4,096-byte sectors, read as a
// loop device of such sectors (a 4Kn disk), whose MBR counts them. The images are never changed.
#include "FixtureImageTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct LargeSectorCase {
    const char* fixture;
    const char* fatType;
    const char* label;
    std::uint32_t sectorBytes;
};

class LargeSectorVolume : public FixtureImageTest, public ::testing::WithParamInterface<LargeSectorCase> {
protected:
    void SetUp() override {
        UseFixture(GetParam().fixture);
        if (!image.empty() && toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    }
    // path -> inode of fls -rp, files only (deleted: only the entries marked "*").
    std::map<std::string, std::string> flsFiles(bool deleted) {
        const std::string fls = toolOutput("fls -rp " + std::string(deleted ? "-d " : "-u ") + "'" + image.string() + "'");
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
    std::string icat(const std::string& inode) { return toolOutput("icat '" + image.string() + "' " + inode); }
};

TEST_P(LargeSectorVolume, GeometryAsFsstatReadsIt) {
    const std::string fs = toolOutput("fsstat '" + image.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(Sector Size: (\d+))"))) << fs;
    ASSERT_EQ(std::stoul(m[1].str()), GetParam().sectorBytes);
    auto r = cli({"probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(GetParam().fatType) + ", " + std::to_string(fs::file_size(image)) +
                         " bytes, label \"" + GetParam().label + "\""),
              std::string::npos)
        << r.out;
    r = cli({"drives", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_EQ(rows[0]["fat_type"], GetParam().fatType);
    EXPECT_EQ(rows[0]["opened"], true);
    ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(Cluster Size: (\d+))"))) << fs;
    EXPECT_EQ(rows[0]["cluster_size"], std::stoul(m[1].str()));
    ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(Total Cluster Range: 2 - (\d+))"))) << fs;
    EXPECT_EQ(rows[0]["cluster_count"], std::stoul(m[1].str()) - 1);
    ASSERT_TRUE(std::regex_search(fs, m, std::regex(R"(Total Range: 0 - (\d+))"))) << fs;
    EXPECT_EQ(rows[0]["total_sectors"], std::stoul(m[1].str()) + 1);
}

TEST_P(LargeSectorVolume, LiveFilesAsTheSleuthKitListsAndReadsThem) {
    const auto r = cli({"ls", "-r", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, long long> listed;
    for (const auto& row : jsonLines(r.out))
        listed[row["path"].get<std::string>()] = row["kind"] == "folder" ? -1 : row["size"].get<long long>();
    EXPECT_EQ(listed, treeOf(tree));

    const fs::path out = temp / "live";
    const auto saved = cli({"save", "--all", "--out", out.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    expectSameTree(out, tree);
    const auto theirs = flsFiles(false);
    EXPECT_EQ(theirs.size(), 164u);  // 3 in the root, 160 in MANY, MANY/DEEP/LAST.TXT
    for (const auto& [path, inode] : theirs) {
        EXPECT_TRUE(listed.count(path)) << path;
        EXPECT_TRUE(text(readFile(out / path)) == icat(inode)) << path;
    }
    const auto cat = cli({"cat", "BIG.BIN"});  // its chain goes around the deleted file's clusters
    ASSERT_EQ(cat.exitCode, 0) << cat.err;
    EXPECT_TRUE(cat.out == text(readFile(tree / "BIG.BIN")));
    const auto found = cli({"find", "entry number 15?.txt", "--json"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(jsonLines(found.out).size(), 10u) << found.out;
}

TEST_P(LargeSectorVolume, DeletedFileAsTheSleuthKitRecoversIt) {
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

INSTANTIATE_TEST_SUITE_P(MadeByMkfsFat, LargeSectorVolume,
                         ::testing::Values(LargeSectorCase{"fat12-4k-sectors", "FAT12", "SECTORS12", 4096},
                                           LargeSectorCase{"fat16-4k-sectors", "FAT16", "SECTORS16", 4096},
                                           LargeSectorCase{"fat32-4k-sectors", "FAT32", "SECTORS32", 4096},
                                           LargeSectorCase{"fat16-2k-sectors", "FAT16", "SECTORS2K", 2048}),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The volume starts at sector 2,048 of the disk's 512-byte sectors (1 MiB) and spans 4,096 of
// its own 4,096-byte sectors.
TEST(LargeSectorLostDrive, FoundAtItsStartAndItsFilesComeBack) {
    std::string why;
    const fs::path image = fixtureImage("disk-lost-fat-4k", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const fs::path tree = image.string() + ".tree";
    const std::uint64_t hash = fileHash(image);
    auto r = runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = jsonLines(r.out);
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0]["start_sector"], 2048);
    EXPECT_EQ(found[0]["sector_count"], 4096 * 8);
    EXPECT_EQ(found[0]["fat_type"], "FAT16");
    EXPECT_EQ(found[0]["label"], "LOST4K");
    EXPECT_EQ(found[0]["found_by"], "boot sector");
    EXPECT_EQ(found[0]["opened"], true);

    const std::string index = std::to_string(found[0]["index"].get<int>());
    TempDir temp;
    r = runCli({"save", image.string(), "--find-drives", "--drive", index, "--all", "--out", (temp / "saved").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectSameTree(temp / "saved", tree);
    EXPECT_EQ(fileHash(image), hash);
}

// The partition table counts the disk's 4,096-byte sectors: on the block device that says so,
// the drive starts at 512-byte sector 2,048 and the unallocated rest after it; the image file
// alone does not say (as for mmls without -b), and there the lost-drive search finds the
// volume at the same place.
class LargeSectorDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeSectorDisk, ThePartitionTableCountsTheSectorsOfA4KnDisk) {
    if (!runningAsRoot()) GTEST_SKIP() << "a loop device needs root";
    std::string why;
    const fs::path image = fixtureImage(GetParam(), &why);
    if (image.empty()) GTEST_SKIP() << why;
    const fs::path tree = image.string() + ".tree";
    const std::uint64_t hash = fileHash(image);
    int code = 0;
    const std::string loop = toolLine("losetup -f --show -r --sector-size 4096 '" + image.string() + "' 2>/dev/null", &code);
    if (code != 0 || loop.rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "losetup could not attach " << image;
    // The physical path reads 512-byte sectors of it: 40 MiB are 81,920 of them.
    auto r = runCli({"devices", loop, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& row : jsonLines(r.out))
        if (row["access"] == "physical") {
            EXPECT_EQ(row["sectors"], 81920) << row.dump();
            EXPECT_EQ(row["bytes_per_sector"], 512) << row.dump();
        }
    r = runCli({"drives", loop, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto rows = jsonLines(r.out);
    std::vector<nlohmann::json> drives;
    bool restAfter = false;
    for (const auto& row : rows) {
        if (row["kind"] == "drive") drives.push_back(row);
        if (row["kind"] == "unallocated") restAfter = row["start_sector"] == (256 + 4096) * 8;
    }
    EXPECT_TRUE(restAfter) << r.out;
    ASSERT_EQ(drives.size(), 1u) << r.out;
    EXPECT_EQ(drives[0]["start_sector"], 2048);
    EXPECT_EQ(drives[0]["sector_count"], 4096 * 8);
    EXPECT_EQ(drives[0]["fat_type"], "FAT16");
    EXPECT_EQ(drives[0]["label"], "DISK4KN");
    EXPECT_EQ(drives[0]["opened"], true);
    r = runCli({"probe", loop});
    EXPECT_NE(r.out.find("volume 0 at byte 1048576: FAT16"), std::string::npos) << r.out << r.err;
    TempDir temp;
    r = runCli({"save", loop, "--all", "--out", (temp / "saved").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectSameTree(temp / "saved", tree);
    toolLine("losetup -d '" + loop + "'", &code);
    EXPECT_EQ(code, 0) << "detaching " << loop;

    r = runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool found = false;
    for (const auto& row : jsonLines(r.out))
        found = found || (row["kind"] == "found_drive" && row["start_sector"] == 2048 && row["label"] == "DISK4KN");
    EXPECT_TRUE(found) << r.out;
    EXPECT_EQ(fileHash(image), hash);
}

INSTANTIATE_TEST_SUITE_P(MadeOnALoopDevice, LargeSectorDisk, ::testing::Values("disk-4kn-mbr", "disk-4kn-gpt"),
                         [](const auto& info) { return std::string(info.param).substr(9); });

}  // namespace
}  // namespace tarvik::test
