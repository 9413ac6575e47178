// An exFAT volume made by mkfs.exfat and filled through exfat-fuse (tests/fixtures/
// exfat-deleted.sh): its live and deleted files (a deleted folder's too) listed as The Sleuth Kit's fls lists them, saved
// byte for byte as the originals and as icat reads them; the volume found in an MBR partition of
// type 0x07, in a GPT basic-data partition and by the lost-drive search; opened from its backup
// boot region, also when the main one is zeroed; found volumes described by find-drives; and a
// 64 GiB sparse volume opened.
#include "FixtureImageTest.h"
#include "TestEngine.h"

#include "devices/Device.h"
#include "exfat/ExfatDrive.h"
#include "exfat/EntrySets.h"
#include "exfat/ExfatItems.h"
#include "platform/ByteSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct ExfatImage : FixtureImageTest {
    fs::path expected;
    std::map<std::string, std::uint64_t> deleted;  // path -> size, as the script deleted them

    void SetUp() override {
        UseFixture("exfat-deleted");
        if (image.empty()) return;
        if (toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
        expected = fs::path(image.string().substr(0, image.string().size() - 4) + ".expected");
        std::ifstream in(expected / "deleted.tsv");
        for (std::string path, size; std::getline(in, path, '\t') && std::getline(in, size);)
            deleted[path] = std::stoull(size);
    }
    // path -> inode of fls -rp: the deleted files (-d) or the live files and folders; TSK's
    // own entries for the bitmap, the up-case table and the label are not files.
    std::map<std::string, std::string> fls(bool deletedOnly) {
        const std::string out = toolOutput("fls -rp " + std::string(deletedOnly ? "-d " : "-u ") + "'" + image.string() + "'");
        std::map<std::string, std::string> entries;
        const std::regex line(R"(([rd])/[rd] (?:\* )?(\d+):\t(.+))");
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);) {
            std::smatch m;
            if (!std::regex_match(l, m, line)) continue;
            const std::string path = m[3].str();
            if (path.rfind('$', 0) == 0 || path.find("(Volume Label Entry)") != std::string::npos) continue;
            entries[path + (m[1] == "d" ? "/" : "")] = m[2].str();
        }
        return entries;
    }
    std::map<std::string, nlohmann::json> listed(std::vector<std::string> args) {
        args.insert(args.begin(), "ls");
        args.push_back("-r");
        args.push_back("--json");
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, nlohmann::json> rows;
        for (const auto& row : jsonLines(r.out))
            rows[row["path"].get<std::string>() + (row["kind"] == "folder" ? "/" : "")] = row;
        return rows;
    }
    std::string icat(const std::string& inode) { return toolOutput("icat '" + image.string() + "' " + inode); }
};

TEST_F(ExfatImage, ProbedAndListedAsExfat) {
    auto r = cli({"probe"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(": exFAT, 67108864 bytes, label \"CARD 64\", SN "), std::string::npos) << r.out;
    r = cli({"drives", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["fat_type"], "exFAT");
    EXPECT_EQ(rows[0]["label"], "CARD 64");
    EXPECT_EQ(rows[0]["cluster_size"], 4096);
    EXPECT_EQ(rows[0]["opened"], true);
}

TEST_F(ExfatImage, LiveFilesAsFlsListsThemAndSavedAsTheOriginals) {
    const auto theirs = fls(false);
    const auto ours = listed({});
    std::set<std::string> theirPaths, ourPaths;
    for (const auto& [path, inode] : theirs) theirPaths.insert(path);
    for (const auto& [path, row] : ours) ourPaths.insert(path);
    EXPECT_EQ(ourPaths, theirPaths);
    for (const auto& [path, row] : ours) EXPECT_FALSE(row["deleted"].get<bool>()) << path;

    const fs::path out = temp / "live";
    const auto saved = cli({"save", "--all", "--out", out.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    expectSameTree(out, tree);
    for (const auto& [path, inode] : theirs) {
        if (path.back() == '/') continue;
        EXPECT_TRUE(text(readFile(out / path)) == icat(inode)) << path;
    }
}

TEST_F(ExfatImage, DeletedFilesAsFlsMarksThem) {
    const auto theirs = fls(true);
    std::set<std::string> theirPaths, ourPaths, scripted;
    for (const auto& [path, inode] : theirs) theirPaths.insert(path);
    for (const auto& [path, size] : deleted) scripted.insert(path);
    EXPECT_EQ(theirPaths, scripted);
    for (const auto& [path, row] : listed({"--deleted"}))
        if (row["deleted"].get<bool>()) {
            ourPaths.insert(path);
            if (path.back() != '/') EXPECT_EQ(row["size"].get<std::uint64_t>(), deleted[path]) << path;
            EXPECT_EQ(row["condition"], "good") << path;
        }
    EXPECT_EQ(ourPaths, scripted);
}

TEST_F(ExfatImage, DeletedFilesComeBackAsTheOriginalsAndAsIcatReadsThem) {
    const auto theirs = fls(true);
    // The fragmented one has live clusters between its pieces: read consecutively, a quarter of
    // what it takes is another file's, and ls says so; over the free clusters only it is whole.
    const auto rows = listed({"--deleted"});
    EXPECT_EQ(rows.at("gone-fragmented.bin")["recoverable"], 75);
    EXPECT_EQ(rows.at("gone-whole.bin")["recoverable"], 100);
    EXPECT_EQ(listed({"--deleted", "--fat-mode", "free"}).at("gone-fragmented.bin")["recoverable"], 100);

    const fs::path consecutive = temp / "consecutive";
    auto r = cli({"save", "--deleted", "--all", "--out", consecutive.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;  // the warning about the fragmented file
    EXPECT_NE(r.err.find("gone-fragmented.bin: only 75% of its clusters are free"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(consecutive / "gone-whole.bin"), readFile(expected / "gone-whole.bin"));
    EXPECT_EQ(readFile(consecutive / "DCIM/IMG_0002.JPG"), readFile(expected / "IMG_0002.JPG"));
    EXPECT_EQ(readFile(consecutive / "OLD/note.txt"), readFile(expected / "note.txt"));  // in a deleted folder
    EXPECT_NE(readFile(consecutive / "gone-fragmented.bin"), readFile(expected / "gone-fragmented.bin"));

    const fs::path free = temp / "free";
    r = cli({"save", "--deleted", "--all", "--fat-mode", "free", "--out", free.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [path, inode] : theirs) {
        if (path.back() == '/') continue;
        const auto ours = readFile(free / path);
        EXPECT_EQ(ours, readFile(expected / fs::path(path).filename())) << path;
        EXPECT_TRUE(text(ours) == icat(inode)) << path;
    }
    // cat reads the same bytes.
    r = cli({"cat", "--deleted", "--fat-mode", "free", "gone-fragmented.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == text(readFile(expected / "gone-fragmented.bin")));
}

TEST_F(ExfatImage, NamesAreComparedThroughTheUpcaseTable) {
    auto r = cli({"cat", "README.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == text(readFile(tree / "readme.txt")));
    r = cli({"cat", "dcim/img_0001.jpg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.size(), 70000u);
    r = cli({"cat", "DCIM/missing.jpg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("DCIM/missing.jpg: no such file or folder"), std::string::npos) << r.err;
    // find goes through the Deleted tree and then Root.
    r = cli({"find", "*.JPG"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("IMG_0002.JPG"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("IMG_0001.JPG"), std::string::npos) << r.out;
}

TEST_F(ExfatImage, TheVolumesOwnHashesAndChecksumsHold) {
    // Every name hash the driver wrote is the one the up-case table gives.
    auto device = DeviceOverSource(tarvik::test::Engine(), std::shared_ptr<platform::ByteSource>(platform::openFileSource(image.string(), nullptr)), false);
    ASSERT_TRUE(device);
    TExfatDrive drive;
    drive.Device = device.get();
    ASSERT_TRUE(drive.Open(true)) << drive.OpenFailure();
    EXPECT_FALSE(drive.BackupBootRegionUsed);
    EXPECT_EQ(drive.Name, "CARD 64");
    const auto root = drive.ReadDirectory({drive.Layout.rootCluster, 0, 0, false, false}, true);
    ASSERT_GE(root.sets.size(), 7u);
    for (const auto& set : root.sets) {
        EXPECT_TRUE(set.checksumOk) << set.name;
        EXPECT_EQ(drive.Upcase.nameHash(set.nameUnits), set.nameHash) << set.name;
    }
}

// A disk of 80 MiB with the volume at sector 2048: in an MBR entry of type 0x07, in a GPT
// basic-data partition, and with its entry gone for the lost-drive search.
struct ExfatDisk : ExfatImage {
    fs::path disk(const std::string& name, const std::string& table) {
        const fs::path d = temp / name;
        std::ofstream(d).close();
        fs::resize_file(d, 80ull << 20);
        int code = -1;
        toolOutput("printf '" + table + "' | sfdisk -q '" + d.string() + "'", &code);
        if (code != 0) return {};
        toolOutput("dd if='" + image.string() + "' of='" + d.string() + "' bs=512 seek=2048 conv=notrunc status=none", &code);
        return code == 0 ? d : fs::path();
    }
    CommandResult run(const fs::path& d, std::vector<std::string> args) {
        args.insert(args.begin() + 1, d.string());
        return runCli(args);
    }
};

TEST_F(ExfatDisk, FoundInPartitionsAndByTheLostDriveSearch) {
    const struct {
        const char* name;
        const char* table;
        std::vector<std::string> drivesArgs;
        const char* foundBy;
    } cases[] = {
        {"mbr.img", "label: dos\\n2048,131072,7\\n", {}, nullptr},
        {"gpt.img", "label: gpt\\n2048,131072,EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\\n", {}, nullptr},
        {"lost.img", "label: dos\\n140000,2000,83\\n", {"--find-drives", "--sectors", "0:4000"}, "boot sector"},
    };
    for (const auto& c : cases) {
        const fs::path d = disk(c.name, c.table);
        ASSERT_FALSE(d.empty()) << c.name;
        std::vector<std::string> args{"drives", "--json"};
        args.insert(args.end(), c.drivesArgs.begin(), c.drivesArgs.end());
        const auto r = run(d, args);
        std::vector<nlohmann::json> exfat;
        for (const auto& row : jsonLines(r.out))
            if (row.value("fat_type", "") == "exFAT") exfat.push_back(row);
        // One drive for the volume: its backup boot region is no second one.
        ASSERT_EQ(exfat.size(), 1u) << c.name << r.out << r.err;
        EXPECT_EQ(exfat[0]["start_sector"], 2048) << c.name;
        EXPECT_EQ(exfat[0]["label"], c.foundBy ? "CARD 64 (lost)" : "CARD 64") << c.name;
        if (c.foundBy) {
            EXPECT_EQ(exfat[0]["found_by"], c.foundBy) << c.name;
        }
        if (!c.foundBy) {
            const auto ls = run(d, {"ls", "--json"});
            EXPECT_EQ(ls.exitCode, 0) << c.name << ls.err;
            EXPECT_NE(ls.out.find("\"readme.txt\""), std::string::npos) << c.name;
        }
    }
}

// find-drives describes a found exFAT volume as drives does: type, label, size, opened.
TEST_F(ExfatDisk, FindDrivesDescribesAFoundVolume) {
    const fs::path d = disk("lost.img", "label: dos\\n140000,2000,83\\n");
    ASSERT_FALSE(d.empty());
    const auto r = run(d, {"find-drives", "--json", "--sectors", "0:4000"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 2u) << r.out;
    EXPECT_EQ(rows[0]["kind"], "found_drive");
    EXPECT_EQ(rows[0]["start_sector"], 2048);
    EXPECT_EQ(rows[0]["fat_type"], "exFAT");
    EXPECT_EQ(rows[0]["label"], "CARD 64");
    EXPECT_EQ(rows[0]["sector_count"], fs::file_size(image) / 512);
    EXPECT_EQ(rows[0]["opened"], true);
    EXPECT_EQ(rows[1]["kind"], "backup_boot_sector");
    EXPECT_EQ(rows[1]["sector"], 2048 + 12);
}

// With the main boot region zeroed (sectors 0 to 11) the volume is still exFAT by its backup
// region: as a volume image and in an MBR partition of type 0x07, where it is not taken for
// NTFS; probe, ls and a save read it as before.
TEST_F(ExfatDisk, AVolumeWhoseMainBootRegionIsZeroedOpensFromTheBackup) {
    const fs::path volume = temp / "noboot.img";
    fs::copy_file(image, volume);
    toolOutput("dd if=/dev/zero of='" + volume.string() + "' bs=512 count=12 conv=notrunc status=none");
    const fs::path d = disk("mbr.img", "label: dos\\n2048,131072,7\\n");
    ASSERT_FALSE(d.empty());
    toolOutput("dd if=/dev/zero of='" + d.string() + "' bs=512 seek=2048 count=12 conv=notrunc status=none");
    for (const fs::path& source : {volume, d}) {
        const auto probe = runCli({"probe", source.string()});
        EXPECT_EQ(probe.exitCode, 0) << probe.err;
        EXPECT_NE(probe.out.find("exFAT"), std::string::npos) << source << probe.out;
        const auto ls = runCli({"ls", source.string(), "--json"});
        EXPECT_EQ(ls.exitCode, 0) << ls.err;
        EXPECT_NE(ls.out.find("\"readme.txt\""), std::string::npos) << source;
        const fs::path out = temp / ("saved-" + source.filename().string());
        const auto saved = runCli({"save", source.string(), "readme.txt", "--out", out.string()});
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(readFile(out / "readme.txt"), readFile(image.string() + ".tree/readme.txt")) << source;
    }
}

TEST_F(ExfatImage, OpensFromTheBackupBootRegionWhenTheMainOneFailsItsChecksum) {
    const fs::path copy = temp / "damaged.img";
    fs::copy_file(image, copy);
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(512 + 100);  // an extended boot sector: in the checksum, not in the layout
        f.put('\x5A');
    }
    auto device = DeviceOverSource(tarvik::test::Engine(), std::shared_ptr<platform::ByteSource>(platform::openFileSource(copy.string(), nullptr)), false);
    ASSERT_TRUE(device);
    TExfatDrive drive;
    drive.Device = device.get();
    ASSERT_TRUE(drive.Open(true)) << drive.OpenFailure();
    EXPECT_TRUE(drive.BackupBootRegionUsed);
    const auto r = runCli({"ls", copy.string(), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"readme.txt\""), std::string::npos);
}

TEST_F(ExfatImage, BrokenChainsEndWithTheirReason) {
    // interleaved-a.bin follows its FAT chain; its first link is spoiled in a copy.
    const auto rows = listed({});
    const std::uint32_t first = rows.at("interleaved-a.bin")["cluster"].get<std::uint32_t>();
    const struct {
        std::uint32_t link;
        const char* says;
    } cases[] = {
        {first, "its cluster chain loops back to cluster"},
        {0, "links to 0, off the volume"},
        {0xFFFFFFFF, "its cluster chain ends at cluster"},
        {0xFFFFFFF7, "its cluster chain ends at cluster"},
    };
    for (const auto& c : cases) {
        const fs::path copy = temp / "chain.img";
        fs::remove(copy);
        fs::copy_file(image, copy);
        {
            std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(2048 * 512 + std::streamoff(first) * 4);  // the FAT of mkfs.exfat's 64 MiB layout
            for (int i = 0; i < 4; ++i) f.put(static_cast<char>(c.link >> (8 * i)));
        }
        const auto r = runCli({"cat", copy.string(), "interleaved-a.bin"});
        EXPECT_EQ(r.exitCode, 1) << c.says;
        EXPECT_NE(r.err.find("could not read past byte 4096 of 49152"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.size(), 4096u);
    }
}

TEST(ExfatLargeVolume, A64GiBSparseVolumeOpens) {
    if (toolOutput("command -v mkfs.exfat").empty()) GTEST_SKIP() << "mkfs.exfat (exfatprogs) is not installed";
    TempDir temp;
    const fs::path big = temp / "64g.img";
    std::ofstream(big).close();
    fs::resize_file(big, 64ull << 30);
    int code = -1;
    toolOutput("mkfs.exfat -L BIG '" + big.string() + "' >/dev/null 2>&1", &code);
    if (code != 0) GTEST_SKIP() << "mkfs.exfat cannot make the volume here";
    auto r = runCli({"probe", big.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("exFAT, 68719476736 bytes, label \"BIG\""), std::string::npos) << r.out;
    r = runCli({"ls", big.string(), "--deleted", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    r = runCli({"drives", big.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["total_sectors"], 134217728);
}

}  // namespace
}  // namespace tarvik::test
