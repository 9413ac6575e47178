/*
 * Tests DriveMap as built from a fake /sys/block tree and from attached disk images. It also tests
 * partition listing from MBRs with extended chains, and the errors openFileSource reports for
 * things that are not images. put() writes one sysfs value and creates its folders, fakeDisk()
 * describes a block device with its partitions, and mbrEntry() fills one partition table entry.
 */
#include "platform/DriveMap.h"
#include "platform/PartitionLayout.h"

#include "TestSupport.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace tarvik;
using namespace tarvik::platform;
using tarvik::test::TempDir;

namespace {

void put(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A block device in a fake /sys/block: its size in sectors, removable flag and partitions.
void fakeDisk(const std::filesystem::path& sys, const std::string& name, int size, bool removable,
              std::vector<std::pair<std::string, int>> parts = {}) {
    put(sys / name / "size", std::to_string(size));
    put(sys / name / "removable", removable ? "1" : "0");
    for (const auto& [part, partSize] : parts) {
        put(sys / name / part / "partition", "1");
        put(sys / name / part / "size", std::to_string(partSize));
    }
}

// Entry i sits at 0x1BE + 16*i, with its type at +4, its first sector at +8 and its sector count
// at +12. Each call also writes the 0xAA55 signature.
void mbrEntry(std::vector<std::uint8_t>& sector, int i, std::uint8_t type, std::uint32_t first, std::uint32_t count) {
    const std::size_t at = 0x1BE + 16 * static_cast<std::size_t>(i);
    sector[at + 4] = type;
    putLE(sector, at + 8, first, 4);
    putLE(sector, at + 12, count, 4);
    putLE(sector, 0x1FE, 0xAA55, 2);
}

}  // namespace

TEST(DriveMap, LettersAndBiosNumbersFromSysfs) {
    TempDir dir;
    const auto sys = dir / "block";
    fakeDisk(sys, "fd0", 2880, true);
    fakeDisk(sys, "sdb", 1000, true, {{"sdb1", 900}});
    fakeDisk(sys, "sda", 100000, false, {{"sda2", 5000}, {"sda10", 3000}, {"sda1", 40000}, {"sda3", 2}});
    // loop0 of size 0, ram0 and the two-sector sda3 get no letter, so there are 6 volumes.
    fakeDisk(sys, "loop0", 0, false);  // unused loop device
    fakeDisk(sys, "ram0", 8192, false);
    fakeDisk(sys, "sr0", 700000, true);
    const DriveMap map = DriveMap::scanSystem(sys, "/dev");

    const auto volumes = map.volumes();
    ASSERT_EQ(volumes.size(), 6u);
    // B is skipped after the floppy. sda10 comes after sda2, so partitions are ordered by number
    // rather than by name or by the order given.
    const std::pair<char, const char*> expected[] = {{'A', "/dev/fd0"},  {'C', "/dev/sda1"}, {'D', "/dev/sda2"},
                                                     {'E', "/dev/sda10"}, {'F', "/dev/sdb1"}, {'G', "/dev/sr0"}};
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i].letter, expected[i].first);
        EXPECT_EQ(volumes[i].path, expected[i].second);
    }
    EXPECT_EQ(volumes[1].type, DriveType::Fixed);
    EXPECT_EQ(volumes[4].type, DriveType::Removable);
    EXPECT_EQ(volumes[5].type, DriveType::CdRom);
    // Bits 0 and 2 to 6 stand for A and C to G.
    EXPECT_EQ(map.logicalDriveMask(), 0b1111101u);

    const auto disks = map.disks();
    ASSERT_EQ(disks.size(), 3u);
    // The floppy is BIOS disk 0x00 and the hard disks follow from 0x80. sr0 is not in the disk
    // list.
    EXPECT_EQ(disks[0].biosNumber, 0x00);
    EXPECT_EQ(disks[1].biosNumber, 0x80);
    EXPECT_EQ(disks[1].path, "/dev/sda");
    EXPECT_EQ(disks[2].biosNumber, 0x81);
    EXPECT_TRUE(disks[2].removable);
}

TEST(DriveMap, AttachedImagesAreVolumesOrDisksWithTheirPartitions) {
    std::string why;
    const auto disk = test::fixtureImage("disk-mbr-fat-ntfs", &why);
    const auto ntfs = test::fixtureImage("ntfs-empty-labelled", &why);
    // The test is skipped, with the reason, when either fixture image is unavailable.
    if (disk.empty() || ntfs.empty()) GTEST_SKIP() << why;

    DriveMap map;
    std::string error;
    ASSERT_TRUE(map.attachImage(ntfs.string(), &error)) << error;
    ASSERT_TRUE(map.attachImage(disk.string(), &error)) << error;
    EXPECT_FALSE(map.attachImage("/no/such/image.img", &error));
    EXPECT_NE(error.find("/no/such/image.img"), std::string::npos);

    ASSERT_EQ(map.disks().size(), 1u);
    EXPECT_EQ(map.disks()[0].biosNumber, 0x80);
    const auto volumes = map.volumes();
    // The whole NTFS image becomes C, and the disk's three partitions get offsets taken from its
    // partition table, in 512-byte sectors.
    ASSERT_EQ(volumes.size(), 4u);  // the NTFS image, then the disk's three partitions
    EXPECT_EQ(volumes[0].letter, 'C');
    EXPECT_EQ(volumes[1].offset, 2048u * 512);
    EXPECT_EQ(volumes[2].offset, 22528u * 512);
    EXPECT_EQ(volumes[2].length, 32768u * 512);
    EXPECT_EQ(volumes[3].offset, 57344u * 512);

    // A lowercase letter is accepted. E is the disk's second partition, 32768 sectors long, and
    // its first sector is an NTFS boot sector.
    auto logicalNtfs = map.openVolume("e:", &error);
    ASSERT_TRUE(logicalNtfs) << error;
    EXPECT_EQ(logicalNtfs->size(), 32768u * 512);
    std::vector<std::uint8_t> boot(512);
    ASSERT_TRUE(logicalNtfs->readAt(0, boot));
    EXPECT_TRUE(ByteView(boot).hasAscii(3, "NTFS"));
    // A 512-byte read starting 256 bytes before the end would cross the partition's end, so it
    // fails.
    EXPECT_FALSE(logicalNtfs->readAt(logicalNtfs->size() - 256, boot));  // not past its partition
    EXPECT_FALSE(map.openVolume("Q:", &error));
    EXPECT_FALSE(map.openVolume("", &error));
}

TEST(PartitionLayout, ExtendedChainThatLinksBackEnds) {
    std::vector<std::uint8_t> disk(64 * 512, 0);
    // The primary table holds a partition at sector 1 and an extended one at sector 8.
    mbrEntry(disk, 0, 0x06, 1, 4);
    mbrEntry(disk, 1, 0x05, 8, 40);
    std::vector<std::uint8_t> ebr(512, 0);
    mbrEntry(ebr, 0, 0x07, 1, 4);
    mbrEntry(ebr, 1, 0x05, 0, 8);  // next record: the first one again
    std::vector<std::uint8_t> ebr2(512, 0);
    mbrEntry(ebr2, 0, 0x07, 1, 4);
    mbrEntry(ebr2, 1, 0x05, 8, 8);  // ...and this one links to the second: a loop
    std::copy(ebr.begin(), ebr.end(), disk.begin() + 8 * 512);
    std::copy(ebr2.begin(), ebr2.end(), disk.begin() + 16 * 512);
    // the first EBR links to the second
    putLE(std::span(disk).subspan(8 * 512, 512), 0x1BE + 16 + 8, 8, 4);
    MemorySource source(disk);
    const auto parts = listPartitions(source);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].startByte, 512u);
    EXPECT_EQ(parts[1].startByte, 9u * 512);
    EXPECT_EQ(parts[2].startByte, 17u * 512);

    // A partition that reaches past the end of the disk is left out.
    std::vector<std::uint8_t> small(8 * 512, 0);
    // The partition claims 100 sectors on an 8-sector disk.
    mbrEntry(small, 0, 0x07, 1, 100);
    MemorySource smallSource(small);
    EXPECT_TRUE(listPartitions(smallSource).empty());
}

TEST(ByteSource, ShortReadsAreErrorsAndFilesOpenReadOnly) {
    TempDir dir;
    test::writeFile(dir / "x.img", std::vector<std::uint8_t>(1000, 7));
    std::string error;
    auto source = openFileSource((dir / "x.img").string(), &error);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->size(), 1000u);
    EXPECT_EQ(source->sectorSize(), 512u);
    std::vector<std::uint8_t> buffer(512);
    // 488 + 512 ends exactly at byte 1000, while a read at 600 would run 112 bytes past the end
    // and fails with its size and offset.
    EXPECT_TRUE(source->readAt(488, buffer));
    const ReadStatus past = source->readAt(600, buffer);
    EXPECT_FALSE(past);
    EXPECT_NE(past.describe().find("512 bytes at offset 600"), std::string::npos);
    EXPECT_FALSE(openFileSource((dir / "none").string(), &error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
    EXPECT_FALSE(openFileSource(dir.path().string(), &error));  // a folder is no image
    EXPECT_NE(error.find("a folder, not a disk image"), std::string::npos) << error;
    // A pipe is refused at once: opening it for reading must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // A named pipe is refused by its file type.
    EXPECT_FALSE(openFileSource((dir / "pipe").string(), &error));
    EXPECT_EQ(error, (dir / "pipe").string() + ": a pipe, not a disk image or block device");
}
