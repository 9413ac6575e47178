// NTFS volumes made by mkntfs and filled through ntfs-3g, then damaged as a user meets them:
// a disk whose partition entry was zeroed, the same with the boot sector zeroed too (only the
// backup in the volume's last sector is left), and a volume whose MFT record 0 was overwritten
// (tests/fixtures/disk-lost-ntfs-*.sh, ntfs-mft-record0-overwritten.sh). Each gives the same
// deleted files as the intact volume, recovered byte for byte.
#include "TestSupport.h"
#include "TestEngine.h"

#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/FoundNtfsVolumesMap.h"
#include "devices/ImageDevices.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "fat/LostDriveAnalyser.h"
#include "ntfs/Volume.h"
#include "platform/DriveMap.h"
#include "ports/Progress.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvik::test;

namespace {

// Maps each JSON line of a scan's output from its name to its size, so a scan can be compared
// directly with the fixture's deleted map; a name seen twice keeps the later size.
std::map<std::string, std::uint64_t> scannedFiles(const CommandResult& scan) {
    std::map<std::string, std::uint64_t> found;
    for (const auto& o : jsonLines(scan.out)) found[o["name"].get<std::string>()] = o["size"].get<std::uint64_t>();
    return found;
}

// Appends an output folder to the given command, runs it, and checks each of the fixture's deleted
// files byte for byte against its original; args is taken by value, so the caller's list stays
// unchanged.
void expectRecovered(const ExpectedVolume& v, std::vector<std::string> args) {
    TempDir out;
    args.insert(args.end(), {"--out", out.path().string()});
    const auto r = runCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& [name, size] : v.deleted) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readFile(out / name) == readFile(v.expected / name));
    }
}

// For each fixture, a plain scan must fail with a hint, find-drives must report the single volume
// and where its boot sector was read, and scan and recovery through that find must give the
// fixture's deleted files; comparing the image's hash before and after shows that no command wrote
// to it.
TEST(NtfsLostVolume, FoundWithoutItsPartitionEntryAndWithoutItsBootSector) {
    const struct {
        const char* fixture;
        const char* foundBy;
        // The sector the boot record was read from: 2048 is the volume's first sector, and with
        // that sector zeroed, 2048 + 32767 is the last sector of the 32768-sector volume, where
        // the backup lies.
        std::uint32_t bootSector;
    } cases[] = {
        {"disk-lost-ntfs-partition", "boot sector", 2048},
        {"disk-lost-ntfs-boot-sector", "backup boot sector", 2048 + 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string why;
        const ExpectedVolume v = expectedVolume(c.fixture, &why);
        // GTEST_SKIP returns from the whole test, so a missing fixture also skips every case after
        // it.
        if (v.image.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(v.deleted.size(), 3u);
        const std::uint64_t before = fileHash(v.image);

        // Without the search there is nothing to open.
        const auto plain = runCli({"ntfs-scan", v.image.string()});
        EXPECT_EQ(plain.exitCode, 2);
        EXPECT_NE(plain.err.find("partitioned disk without an NTFS volume (partitions: no partitions); --find-drives "
                                 "searches it for lost ones"),
                  std::string::npos)
            << plain.err;

        const auto found = runCli({"find-drives", "--json", v.image.string()});
        ASSERT_EQ(found.exitCode, 0) << found.err;
        const auto rows = jsonLines(found.out);
        ASSERT_EQ(rows.size(), 1u) << found.out;
        EXPECT_EQ(rows[0]["kind"], "found_ntfs_volume");
        EXPECT_EQ(rows[0]["index"], 0);
        EXPECT_EQ(rows[0]["start_sector"], 2048);
        EXPECT_EQ(rows[0]["sector_count"], 32768);
        EXPECT_EQ(rows[0]["boot_sector"], c.bootSector);
        EXPECT_EQ(rows[0]["label"], "Lost NTFS");
        EXPECT_EQ(rows[0]["found_by"], c.foundBy);
        EXPECT_NE(found.err.find("1 drive(s) found"), std::string::npos) << found.err;
        const auto text = runCli({"find-drives", v.image.string()});
        // The text table puts index, start sector, sector count, type and found-by in fixed-width
        // columns, so the spacing in this row must match exactly.
        EXPECT_NE(text.out.find("  0          2048         32768  NTFS   " + std::string(c.foundBy)), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("Lost NTFS (lost)   on "), std::string::npos) << text.out;

        const auto scan = runCli({"ntfs-scan", "--json", "--find-drives", v.image.string()});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        EXPECT_EQ(scannedFiles(scan), v.deleted);
        expectRecovered(v, {"ntfs-recover", v.image.string(), "--find-drives", "--drive", "0"});

        // The search found only index 0, so asking for drive 1 must fail; the message counts both
        // the source's own volumes and the ones the search found.
        const auto none = runCli({"ntfs-scan", "--find-drives", "--drive", "1", v.image.string()});
        EXPECT_EQ(none.exitCode, 2);
        EXPECT_NE(none.err.find("there is no NTFS volume 1 (the source has 0 and the search found 1"),
                  std::string::npos)
            << none.err;
        EXPECT_EQ(fileHash(v.image), before);
    }
}

// Searches the whole device through the library rather than the CLI, maps its NTFS finds to drive
// letters, and checks that the letter covers the volume's byte range and opens from the backup
// boot sector; mapping the same finds a second time must add no letter.
TEST(NtfsLostVolume, AFoundVolumeGetsADriveLetterOnce) {
    // As the drive dialog's search hands its NTFS finds to the NTFS window.
    std::string why;
    const ExpectedVolume v = expectedVolume("disk-lost-ntfs-boot-sector", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    tarvik::TDeviceList devices(tarvik::test::Engine());
    std::string error;
    tarvik::TDevice* device = tarvik::AddImageDevice(devices, v.image.string(), &error);
    ASSERT_TRUE(device) << error;
    tarvik::TDriveList drives(tarvik::FatDriveClass());
    tarvik::FatLostDriveAnalyser analyser;
    tarvik::Progress progress;
    // The range 0 through TotalSectors - 1 covers the whole image; NTFS finds come back in
    // result.NtfsVolumes, not in the FAT drive list.
    const auto result = device->FindLostDrives(0, device->TotalSectors - 1, drives, analyser, progress);
    ASSERT_EQ(result.NtfsVolumes.size(), 1u);
    auto& map = tarvik::DisksOf(tarvik::test::Engine()).Map();
    const auto letters = tarvik::MapFoundNtfsVolumes(map, *device, result.NtfsVolumes);
    ASSERT_EQ(letters.size(), 1u);
    const auto mapped = map.volume(letters[0]);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->lost);
    // The mapping is in bytes: 2048 × 512 = 1048576 and 32768 × 512 = 16777216, the same volume
    // find-drives reports in sectors.
    EXPECT_EQ(mapped->offset, 2048u * 512);
    EXPECT_EQ(mapped->length, 32768u * 512);
    // The probe goes through the letter and the same map, so the volume is read through its
    // mapping, not through the image path.
    const auto probe = tarvik::ntfs::ProbeVolume(std::string(1, letters[0]) + ":", map);
    EXPECT_EQ(probe.oemId, "NTFS");  // from the backup boot sector
    EXPECT_EQ(probe.label, "Lost NTFS");
    EXPECT_TRUE(tarvik::MapFoundNtfsVolumes(map, *device, result.NtfsVolumes).empty());  // mapped already
}

// The first scan meets only the damaged MFT record 0; a copy with its boot sector zeroed as well
// then makes both fallbacks work together.
TEST(NtfsLostVolume, AnOverwrittenMftRecord0IsReadFromTheMirror) {
    std::string why;
    const ExpectedVolume v = expectedVolume("ntfs-mft-record0-overwritten", &why);
    if (v.image.empty()) GTEST_SKIP() << why;
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scannedFiles(scan), v.deleted);
    EXPECT_NE(scan.err.find("the MFT's first record is damaged at byte "), std::string::npos) << scan.err;
    EXPECT_NE(scan.err.find("); its copy in $MFTMirr was read"), std::string::npos) << scan.err;
    expectRecovered(v, {"ntfs-recover", v.image.string()});

    // With its boot sector zeroed as well, the volume opens from the backup in its last sector.
    TempDir dir;
    auto bytes = readFile(v.image);
    // The expected message puts the backup at byte 16776704 = 32767 × 512 with offset 0, so the
    // volume starts at the image's first byte and these 512 bytes are its boot sector.
    std::fill_n(bytes.begin(), 512, 0);
    const auto bootless = dir / "bootless.img";
    writeFile(bootless, bytes);
    const auto again = runCli({"ntfs-scan", "--json", bootless.string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(scannedFiles(again), v.deleted);
    EXPECT_NE(again.err.find("the boot sector is damaged; its backup copy at byte 16776704 (sector 32767 + 0) was read; "
                             "the MFT's first "
                             "record is damaged at byte "),
              std::string::npos)
        << again.err;
    // Recovery from the copy without a boot sector is checked against the same originals as
    // before.
    expectRecovered(v, {"ntfs-recover", bootless.string()});
}

}  // namespace
