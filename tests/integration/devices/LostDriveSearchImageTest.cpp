// The lost-drive search on images made by the real tools: a disk whose MBR entry of a FAT32
// partition was zeroed (tests/fixtures/disk-lost-fat32-partition.sh) and a FAT32 volume whose
// boot sector and backup were zeroed (fat32-no-boot-sector.sh). What the search finds lists and
// saves as the original through find-drives and --find-drives --drive N; a rebuilt drive, with
// its cluster count near 2^32, reads nothing outside the device; the images never change. A
// FAT32 backup boot sector is no drive of its own: it names the drive that starts where its
// volume does, or opens the volume there when the primary is gone. A volume read from its boot
// sector is not rebuilt again by the analyser, and a further copy in the reserved sectors is
// no drive either.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "devices/Device.h"
#include "devices/DriveList.h"
#include "fat/FatDrive.h"
#include "fat/LostDriveAnalyser.h"
#include "platform/ByteSource.h"
#include "ports/Progress.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLostStart = 18432;  // the zeroed entry's partition

std::optional<nlohmann::json> lineAt(const std::vector<nlohmann::json>& lines, std::uint32_t start,
                                     const std::string& foundBy) {
    // Lines of other kinds (a backup boot sector) have neither key.
    for (const auto& l : lines)
        if (l.value("start_sector", -1) == std::int64_t(start) && l.value("found_by", "") == foundBy) return l;
    return std::nullopt;
}

TEST(LostDriveSearchImage, FindsAPartitionWhoseEntryWasZeroedAndSavesItsFiles) {
    std::string why;
    const fs::path image = test::fixtureImage("disk-lost-fat32-partition", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const fs::path tree = image.string() + ".tree";
    const std::uint64_t hash = test::fileHash(image);

    // Without the search only the FAT16 partition is listed.
    auto r = test::runCli({"drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(test::jsonLines(r.out).front()["start_sector"], 2048);

    r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    const auto lost = lineAt(found, kLostStart, "boot sector");
    ASSERT_TRUE(lost) << r.out;
    EXPECT_EQ((*lost)["fat_type"], "FAT32");
    EXPECT_EQ((*lost)["label"], "LOSTVOL");
    EXPECT_EQ((*lost)["opened"], true);
    EXPECT_NE((*lost)["name"].get<std::string>().find("LOSTVOL     (lost)   on "), std::string::npos) << r.out;
    // The volume is found once: its backup boot sector at its sector 6 names it; the listed
    // partition's boot sector is no find.
    EXPECT_FALSE(lineAt(found, kLostStart + 6, "boot sector")) << r.out;
    EXPECT_FALSE(lineAt(found, 2048, "boot sector")) << r.out;
    int drivesFound = 0, backups = 0;
    for (const auto& l : found) {
        if (l["kind"] == "found_drive") ++drivesFound;
        if (l["kind"] != "backup_boot_sector") continue;
        ++backups;
        EXPECT_EQ(l["sector"], kLostStart + 6);
        EXPECT_EQ(l["volume_start"], kLostStart);
        EXPECT_EQ(l["drive"], (*lost)["index"]);
        EXPECT_EQ(l["text"], "backup boot sector of drive 1");
    }
    EXPECT_EQ(drivesFound, 1) << r.out;
    EXPECT_EQ(backups, 1) << r.out;
    const auto text = test::runCli({"find-drives", image.string()});
    EXPECT_NE(text.out.find("18438  "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("backup boot sector of drive 1\n"), std::string::npos) << text.out;
    const std::string index = std::to_string((*lost)["index"].get<int>());
    EXPECT_EQ((*lost)["index"], 1);  // after the one listed drive, in the dialog's order

    // The drive list of --find-drives numbers it the same.
    r = test::runCli({"drives", image.string(), "--find-drives", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool listed = false;
    for (const auto& l : test::jsonLines(r.out))
        if (l["kind"] == "drive" && l["index"] == 1) listed = l["start_sector"] == kLostStart && l["found_by"] == "boot sector";
    EXPECT_TRUE(listed) << r.out;

    r = test::runCli({"ls", image.string(), "--find-drives", "--drive", index, "-r", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> paths;
    for (const auto& l : test::jsonLines(r.out)) paths.insert(l["path"].get<std::string>());
    for (const char* expected : {"Docs", "Docs/README.TXT", "Docs/Old/notes.txt", "Long name report.txt", "BIG.BIN"})
        EXPECT_TRUE(paths.count(expected)) << expected << "\n" << r.out;

    test::TempDir temp;
    r = test::runCli({"save", image.string(), "--find-drives", "--sectors", "0:20000", "--drive", index, "--all", "--out",
                      (temp / "saved").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    test::expectSameTree(temp / "saved", tree);

    r = test::runCli({"cat", image.string(), "--find-drives", "--sectors", "18000:18500", "--drive", index, "Docs/README.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto readme = test::readFile(tree / "Docs" / "README.TXT");
    EXPECT_EQ(r.out, std::string(readme.begin(), readme.end()));
    EXPECT_EQ(test::fileHash(image), hash);
}

TEST(LostDriveSearchImage, ABackupBootSectorOpensAVolumeWhosePrimaryIsGoneAtItsStart) {
    std::string why;
    const fs::path fixture = test::fixtureImage("disk-lost-fat32-partition", &why);
    if (fixture.empty()) GTEST_SKIP() << why;
    const fs::path tree = fixture.string() + ".tree";
    // The entry and the primary boot sector gone: only the copy at the volume's sector 6 is left.
    test::TempDir temp;
    auto bytes = test::readFile(fixture);
    std::fill_n(bytes.begin() + std::ptrdiff_t(kLostStart) * 512, 512, 0);
    const fs::path image = temp / "no-primary.img";
    test::writeFile(image, bytes);

    auto r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0]["start_sector"], kLostStart);  // not 6 sectors off
    EXPECT_EQ(found[0]["found_by"], "backup boot sector");
    EXPECT_EQ(found[0]["label"], "LOSTVOL");
    EXPECT_EQ(found[0]["opened"], true);

    r = test::runCli({"ls", image.string(), "--find-drives", "--drive", "1", "-r", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, long long> listed;
    for (const auto& l : test::jsonLines(r.out))
        listed[l["path"].get<std::string>()] = l["kind"] == "folder" ? -1 : l["size"].get<long long>();
    EXPECT_EQ(listed, test::treeOf(tree));
    r = test::runCli({"save", image.string(), "--find-drives", "--drive", "1", "--all", "--out", (temp / "saved").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    test::expectSameTree(temp / "saved", tree);

    // The Sleuth Kit opens the volume at its start through the same backup.
    const std::string fls = test::toolOutput("fls -rp -o " + std::to_string(kLostStart) + " '" + image.string() + "'");
    if (fls.empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    for (const auto& [path, size] : listed) EXPECT_NE(fls.find(":\t" + path + "\n"), std::string::npos) << path << "\n" << fls;
}

TEST(LostDriveSearchImage, APlainFat32VolumesBackupBootSectorNamesItsDrive) {
    std::string why;
    const fs::path image = test::fixtureImage("fat32-volume", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const auto r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    ASSERT_EQ(found.size(), 1u) << r.out;  // no "(lost)" drive 6 sectors into the volume
    EXPECT_EQ(found[0]["kind"], "backup_boot_sector");
    EXPECT_EQ(found[0]["sector"], 6);
    EXPECT_EQ(found[0]["volume_start"], 0);
    EXPECT_EQ(found[0]["drive"], 0);
    EXPECT_NE(r.err.find("0 drive(s) found"), std::string::npos) << r.err;
}

// mlabel leaves a copy of the boot sector at sector 12 of a FAT32 volume (the label it had),
// beside the backup at sector 6: both belong to the volume, neither is a drive of its own.
TEST(LostDriveSearchImage, BootSectorCopiesInTheReservedSectorsNameTheirDrive) {
    if (std::system("command -v mkfs.fat >/dev/null 2>&1 && command -v mlabel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mkfs.fat or mlabel (mtools) is not installed";
    test::TempDir temp;
    const fs::path image = temp / "labelled.img";
    ASSERT_EQ(std::system(("truncate -s 64M '" + image.string() + "' && mkfs.fat -F 32 '" + image.string() +
                           "' >/dev/null && mlabel -i '" + image.string() + "' ::RENAMED")
                              .c_str()),
              0);
    if (test::readFile(image)[12 * 512] != 0xEB) GTEST_SKIP() << "this mlabel writes no copy at sector 12";
    const auto r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    ASSERT_EQ(found.size(), 2u) << r.out;
    for (const auto& line : found) {
        EXPECT_EQ(line["kind"], "backup_boot_sector") << line;
        EXPECT_EQ(line["volume_start"], 0) << line;
        EXPECT_EQ(line["drive"], 0) << line;
    }
    EXPECT_NE(r.err.find("0 drive(s) found"), std::string::npos) << r.err;
}

// The analyser sees the FAT copies, folders and root of every volume it passes: a volume that
// its intact boot sector opens is not listed a second time as "DRIVE (without BootSec)"; with
// both boot sectors zeroed (RebuildsAVolumeWithoutBootSectorsThatListsAndSaves) it is rebuilt.
TEST(LostDriveSearchImage, AVolumeItsBootSectorOpensIsNotRebuiltAgain) {
    std::string why;
    const fs::path image = test::fixtureImage("fat32-analysed", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const auto r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    ASSERT_EQ(found.size(), 1u) << r.out;
    EXPECT_EQ(found[0]["kind"], "backup_boot_sector");
    EXPECT_EQ(found[0]["drive"], 0);
    EXPECT_NE(r.err.find("0 drive(s) found"), std::string::npos) << r.err;
}

TEST(LostDriveSearchImage, RangesThatCannotBeSearchedAreRefusedNamingTheSource) {
    std::string why;
    const fs::path image = test::fixtureImage("disk-lost-fat32-partition", &why);
    if (image.empty()) GTEST_SKIP() << why;
    // Above the last sector, past the device (98,304 sectors), not two numbers.
    for (const std::string range : {"9:3", "0:98304", "5", "a:b"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"find-drives", image.string(), "--sectors", range},
              std::vector<std::string>{"ls", image.string(), "--find-drives", "--sectors", range}}) {
            const auto r = test::runCli(args);
            EXPECT_EQ(r.exitCode, 2) << range << " " << args[0];
            EXPECT_NE(r.err.find(image.string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("--sectors " + range), std::string::npos) << r.err;
        }
    }
    // --sectors belongs to the search.
    EXPECT_EQ(test::runCli({"ls", image.string(), "--sectors", "0:10"}).exitCode, 2);
    const auto missing = test::runCli({"find-drives", "/nonexistent/disk.img"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("/nonexistent/disk.img"), std::string::npos) << missing.err;
    // The last sector of the device is a range of its own.
    const auto last = test::runCli({"find-drives", image.string(), "--sectors", "98303:98303", "--json"});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_TRUE(last.out.empty()) << last.out;
}

TEST(LostDriveSearchImage, RebuildsAVolumeWithoutBootSectorsThatListsAndSaves) {
    std::string why;
    const fs::path image = test::fixtureImage("fat32-no-boot-sector", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::uint64_t hash = test::fileHash(image);

    auto r = test::runCli({"find-drives", image.string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto found = test::jsonLines(r.out);
    ASSERT_EQ(found.size(), 1u) << r.out;
    const auto& rebuilt = found.front();
    EXPECT_EQ(rebuilt["found_by"], "rebuilt");
    EXPECT_EQ(rebuilt["fat_type"], "FAT32");
    EXPECT_EQ(rebuilt["index"], 1);  // the volume image's own drive (unreadable) is drive 0
    EXPECT_NE(rebuilt["name"].get<std::string>().rfind("DRIVE (without BootSec)   on ", 0), std::string::npos);
    // As large as the image: 147,456 sectors from sector 31 on, clusters 2 to 73,141.
    EXPECT_EQ(rebuilt["start_sector"], 31);
    EXPECT_EQ(rebuilt["sector_count"], 147456 - 31);

    // The lost-data search over it stays inside the image and ends.
    r = test::runCli({"lost", image.string(), "--find-drives", "--drive", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("lost-data search of clusters 2 to 73141:"), std::string::npos) << r.err;

    r = test::runCli({"ls", image.string(), "--find-drives", "--drive", "1", "-r"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"BIG.BIN", "NOTE01.TXT", "NOTE15.TXT", "DIR1/", "DIR1/A.TXT", "DIR2/B.TXT"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;

    // BIG.BIN was copied first into consecutive clusters: it comes back byte for byte, and so
    // do the small files in the folders.
    test::TempDir temp;
    r = test::runCli({"save", image.string(), "--find-drives", "--drive", "1", "--out", temp.path().string(), "BIG.BIN",
                      "DIR1", "NOTE07.TXT"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string big;  // seq 1 12000 | head -c 61440
    for (int n = 1; n <= 12000; ++n) big += std::to_string(n) + "\n";
    if (big.size() > 61440) big.resize(61440);
    const auto saved = test::readFile(temp / "BIG.BIN");
    EXPECT_TRUE(std::string(saved.begin(), saved.end()) == big);
    const auto a = test::readFile(temp / "DIR1" / "A.TXT");
    EXPECT_EQ(std::string(a.begin(), a.end()), "first folder\n");
    const auto note = test::readFile(temp / "NOTE07.TXT");
    EXPECT_EQ(std::string(note.begin(), note.end()), "note 07\n");
    EXPECT_EQ(test::fileHash(image), hash);
}

// A rebuilt drive ends at the device's end: its last cluster is the last one the image holds,
// and a sector past it fails without any read outside the device.
TEST(LostDriveSearchImage, ARebuiltDriveEndsAtTheDeviceEnd) {
    std::string why;
    const fs::path image = test::fixtureImage("fat32-no-boot-sector", &why);
    if (image.empty()) GTEST_SKIP() << why;
    std::string error;
    std::shared_ptr<platform::ByteSource> file = platform::openFileSource(image.string(), &error);
    ASSERT_TRUE(file) << error;
    auto faulty = std::make_shared<test::FaultySource>(file);
    const auto device = DeviceOverSource(tarvik::test::Engine(), faulty, false, std::make_shared<TReadCache>());
    TDriveList drives{FatDriveClass()};
    FatLostDriveAnalyser analyser;
    Progress progress;
    const auto result = device->FindLostDrives(0, device->TotalSectors - 1, drives, analyser, progress);
    ASSERT_EQ(result.End, TLostDriveSearchEnd::Completed);
    ASSERT_EQ(result.Found, 1u);
    auto& drive = dynamic_cast<TFATdrive&>(*drives.Items(0));
    ASSERT_TRUE(drive.Readable());
    const fat::FatLayout& L = drive.Layout;
    EXPECT_EQ(L.FatType, fat::ftFat32);
    const std::uint64_t room = std::uint64_t(device->TotalSectors) - drive.StartSector - L.FirstDataSector;
    const std::uint64_t lastInside = room / L.SectorsPerCluster + 1;
    EXPECT_EQ(L.MaxCluster(), lastInside);
    EXPECT_LE(drive.StartSector + std::uint64_t(L.TotalSectors), device->TotalSectors);

    const std::uint64_t deviceBytes = faulty->size();
    std::vector<std::uint8_t> buffer(std::size_t(L.SectorsPerCluster) * 512);
    faulty->clearLog();
    for (const std::uint32_t sector : {L.TotalSectors, L.TotalSectors + 100, 0xFFFFFF00u})
        EXPECT_FALSE(drive.ReadSectors(sector, L.SectorsPerCluster, true, buffer)) << sector;
    for (const auto& read : faulty->reads) EXPECT_LT(read.offset, deviceBytes);
    // The last cluster inside the device still reads.
    EXPECT_TRUE(drive.ReadSectors(drive.ClusterToSector(static_cast<std::uint32_t>(lastInside)),
                                  L.SectorsPerCluster, true, buffer));
}

}  // namespace
}  // namespace tarvik
