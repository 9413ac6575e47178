// The drive list: whole devices, the partition walk with its relative starts and its
// extended chain, chains that link back, unreadable tables, lost drives.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "FatTestSupport.h"
#include "GptTestSupport.h"
#include "devices/Device.h"
#include "devices/DriveList.h"
#include "util/PartitionTable.h"
#include "fat/FatDrive.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::BootParams;

// Every test starts from a fresh sparse disk of 2,000,000 sectors, each 512 bytes. The disk sits
// behind a FaultySource, so chosen sectors can be made to fail while the device reads through the
// wrapper.
struct DriveListTest : ::testing::Test {
    test::DiskScope scope;
    test::RecordingLog log;
    test::RecordingDialogs dialogs;
    std::shared_ptr<test::SparseSource> disk = std::make_shared<test::SparseSource>(std::uint64_t(2'000'000) * 512);
    std::shared_ptr<test::FaultySource> faulty = std::make_shared<test::FaultySource>(disk);
    TDevice device{tarvik::test::Engine(), faulty};  // a disk over the in-memory source, read by the NT path
    TDriveList drives{FatDriveClass()};

    DriveListTest() {
        test::SetUpTestDisk(device, 2'000'000);
    }
    void Entry(std::uint32_t table, int index, std::uint8_t type, std::uint32_t start, std::uint32_t sectors = 100) {
        // Byte address of entry `index` in the table at sector `table`. The type, start and count
        // then go 4, 8 and 12 bytes into the entry, matching the layout DecodesFourEntries checks
        // below.
        const std::uint64_t at = std::uint64_t(table) * 512 + kPartitionTableOffset + index * kPartitionEntryBytes;
        disk->put(at + 4, type, 1);
        disk->put(at + 8, start, 4);
        disk->put(at + 12, sectors, 4);
        // The boot signature is rewritten on every call, so any sector that receives an entry also
        // counts as a readable table.
        disk->put(std::uint64_t(table) * 512 + 510, 0xAA55, 2);
    }
    // Writes a FAT boot sector of 2880 sectors; its label is the Name a drive gets once it is
    // opened.
    void Volume(std::uint32_t at, const std::string& label) {
        BootParams p;
        p.rootEntries = 224;
        p.fatSize = 9;
        p.totalSectors = 2880;
        p.label = label;
        disk->sector(at) = test::MakeBootSector(p);
    }
    // Keeps list order, so each comparison checks both which drives were found and the order they
    // were added in.
    std::vector<std::uint32_t> Starts() const {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < drives.Count(); ++i) out.push_back(drives.Items(i)->StartSector);
        return out;
    }
};

// Logical starts add to their own table, while links add to the outermost extended start. The
// table at 1,000,000 gives 1,000,063; its link of 500,000 points to 1,000,000 + 500,000 =
// 1,500,000, which gives 1,500,063.
TEST_F(DriveListTest, LogicalDrivesAreRelativeToTheirTableAndTheOutermostExtended) {
    Entry(0, 0, 0x06, 63);
    Entry(0, 1, 0x05, 1'000'000);
    Entry(1'000'000, 0, 0x0B, 63);
    Entry(1'000'000, 1, 0x05, 500'000);
    Entry(1'500'000, 0, 0x01, 63, 2880);
    Volume(1'500'063, "LOGICAL2   ");
    drives.DetectDrives(device);
    // Drives are listed even with no boot sector behind them; only the last one has a volume.
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{63, 1'000'063, 1'500'063}));
    for (int i = 0; i < drives.Count(); ++i) {
        EXPECT_EQ(drives.Items(i)->BootSector, drives.Items(i)->StartSector);
        EXPECT_EQ(drives.Items(i)->DriveFlags, 0);
        EXPECT_EQ(drives.Items(i)->Device, &device);
    }
    EXPECT_EQ(drives.Items(2)->SectorCount, 2880u);
    EXPECT_EQ(drives.Items(2)->Name, "LOGICAL2   ");  // opened
    EXPECT_TRUE(log.contains("detect drives on device fixed disk #1..."));
}

// Sector 0 yields its FAT drives 63 and 5000 in entry order before its 0x0F link is followed to
// the table at 1000, which then gives 1000 + 10 = 1010.
TEST_F(DriveListTest, VolumesOfATableComeBeforeItsLinks) {
    Entry(0, 0, 0x0F, 1000);
    Entry(0, 1, 0x0E, 63);
    Entry(0, 2, 0x0C, 5000);  // a FAT drive, not a table
    Entry(1000, 0, 0x04, 10);
    Entry(5000, 0, 0x06, 7);  // would give a drive at 5007 if walked
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{63, 5000, 1010}));
}

// 0x85 is not an extended type for IsExtendedPartitionType, so the table at 2000 is never read.
// 0x07 and 0x83 are not FAT types, which leaves only the 0x01 drive at 3000.
TEST_F(DriveListTest, OtherTypesAreIgnoredAndNotWalked) {
    Entry(0, 0, 0x07, 63);
    Entry(0, 1, 0x83, 1000);
    Entry(0, 2, 0x85, 2000);
    Entry(0, 3, 0x01, 3000);
    Entry(2000, 0, 0x06, 10);
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{3000}));
}

TEST_F(DriveListTest, FourFatEntriesGiveFourDrivesEvenWhenOneCannotBeOpened) {
    Entry(0, 0, 0x01, 100);
    Entry(0, 1, 0x04, 3000);
    Entry(0, 2, 0x06, 6000);
    Entry(0, 3, 0x0B, 1'999'990);
    Volume(100, "A          ");
    // Only the boot sector of the fourth drive fails; its drive stays in the list but has no root
    // folder.
    faulty->failSectors(1'999'990, 1);
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{100, 3000, 6000, 1'999'990}));
    EXPECT_EQ(drives.Items(0)->Name, "A          ");
    EXPECT_FALSE(drives.Items(3)->RootFolder);  // its boot sector could not be read
}

// The table at 1000 links to 1000 + 2000 = 3000. That read fails, so the drive at 3010 is lost,
// while 63 and 1010 remain.
TEST_F(DriveListTest, UnreadableExtendedTableDropsOnlyWhatIsBehindIt) {
    Entry(0, 0, 0x06, 63);
    Entry(0, 1, 0x05, 1000);
    Entry(1000, 0, 0x06, 10);
    Entry(1000, 1, 0x05, 2000);
    Entry(3000, 0, 0x06, 10);
    faulty->failSectors(3000, 1);
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{63, 1010}));
    EXPECT_TRUE(scope.prompt.questions.empty());  // tables never ask
}

// The table at 3000 links to 1000 + 0 = 1000 and to 1000 + 2000 = 3000, both of which were already
// read. Each of these links is refused and logged instead of being walked again.
TEST_F(DriveListTest, ChainThatLinksBackEnds) {
    Entry(0, 0, 0x05, 1000);
    Entry(1000, 0, 0x06, 10);
    Entry(1000, 1, 0x05, 2000);
    Entry(3000, 0, 0x06, 10);
    Entry(3000, 1, 0x05, 0);  // back to the first extended table
    Entry(3000, 2, 0x05, 2000);  // and to itself
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{1010, 3010}));
    EXPECT_TRUE(log.contains("linked twice"));
    // A primary extended entry that points at sector 0 itself.
    drives.Clear();
    Entry(0, 0, 0x06, 63);
    // An extended entry whose start is 0 points back at the table that holds it, so only the FAT
    // drive at 63 comes out of it.
    Entry(0, 1, 0x0F, 0);
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{63}));
}

TEST_F(DriveListTest, LongChainOfDistinctTablesIsCut) {
    // Every table links to the next one: far more than any disk holds.
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // Table i sits at 100 + 2i and links to table + 2 - 100. Added to the outermost start of
        // 100, that link lands on the next table; entry 0 of sector 0 is what starts the chain.
        const std::uint32_t table = 100 + i * 2;
        Entry(table, 0, 0x05, table + 2 - 100);
        if (i == 0) Entry(0, 0, 0x05, 100);
    }
    drives.DetectDrives(device);
    EXPECT_EQ(drives.Count(), 0);
    EXPECT_TRUE(log.contains("partition tables; the rest are not read"));
}

// When Partitioned is 0, sector 0 is read as a boot sector and the whole device becomes one drive
// of TotalSectors sectors.
TEST_F(DriveListTest, UnpartitionedDeviceIsOneDrive) {
    device.Partitioned = 0;
    device.TotalSectors = 2880;
    Volume(0, "FLOPPY     ");
    drives.DetectDrives(device);
    ASSERT_EQ(drives.Count(), 1);
    const TCustomDrive* d = drives.Items(0);
    EXPECT_EQ(d->BootSector, 0u);
    EXPECT_EQ(d->StartSector, 0u);
    EXPECT_EQ(d->SectorCount, 2880u);
    EXPECT_EQ(d->Name, "FLOPPY     ");
    // Indexes outside the list give nullptr at both ends instead of failing.
    EXPECT_EQ(drives.Items(1), nullptr);
    EXPECT_EQ(drives.Items(-1), nullptr);
}

// A failed read of sector 0 yields no drives and one question. Once Flags is set to 1, a second
// detection asks nothing more.
TEST_F(DriveListTest, UnreadableSectorZeroGivesNothingAndAsksUnlessRemovableOnly) {
    faulty->failSectors(0, 1);
    drives.DetectDrives(device);
    EXPECT_EQ(drives.Count(), 0);
    EXPECT_EQ(scope.prompt.questions.size(), 1u);
    device.Flags = 1;
    drives.DetectDrives(device);
    EXPECT_EQ(scope.prompt.questions.size(), 1u);
}

TEST_F(DriveListTest, LostDrive) {
    Volume(2048, "LOST       ");
    // The call's boot sector, start and count end up as the drive's BootSector, StartSector and
    // SectorCount, as the checks below show.
    drives.AddLostDrive(device, 2048, 2048, 0, true);
    ASSERT_EQ(drives.Count(), 1);
    const TCustomDrive* d = drives.Items(0);
    EXPECT_EQ(d->DriveFlags, kDriveLost);
    EXPECT_EQ(d->BootSector, 2048u);
    EXPECT_EQ(d->StartSector, 2048u);
    EXPECT_EQ(d->SectorCount, 0u);
    EXPECT_EQ(d->Name, "LOST        (lost)");
    drives.AddLostDrive(device, 4096, 4096, 0, true);  // nothing there: quiet
    // With no boot sector at 4096 there is no label, so the name is only the " (lost)" suffix.
    EXPECT_EQ(drives.Items(1)->Name, " (lost)");
    EXPECT_TRUE(dialogs.boxes.empty());
    drives.Clear();
    EXPECT_EQ(drives.Count(), 0);
}

TEST(PartitionTable, DecodesFourEntries) {
    std::vector<std::uint8_t> s(512, 0);
    putLE(s, 446 + 4, 0x0C, 1);
    putLE(s, 446 + 8, 2048, 4);
    putLE(s, 446 + 12, 99999, 4);
    // 494 is entry 3, so entry 1 stays empty; the start 0xFFFFFFFF decodes unchanged as an
    // unsigned value.
    putLE(s, 494 + 4, 0x05, 1);
    putLE(s, 494 + 8, 0xFFFFFFFF, 4);
    const auto e = DecodePartitionTable(ByteView(s));
    EXPECT_EQ(e[0].type, 0x0C);
    EXPECT_EQ(e[0].start, 2048u);
    EXPECT_EQ(e[0].sectors, 99999u);
    EXPECT_EQ(e[1].type, 0);
    EXPECT_EQ(e[3].start, 0xFFFFFFFFu);
    // A buffer too short for the table gives empty entries.
    const std::vector<std::uint8_t> tiny(460, 0xFF);
    const auto t = DecodePartitionTable(ByteView(tiny));
    EXPECT_EQ(t[0].type, 0);
    // All 256 type bytes are checked, so only the listed types count as FAT or extended.
    for (int type = 0; type < 256; ++type) {
        const bool fat = type == 1 || type == 4 || type == 6 || type == 0x0B || type == 0x0C || type == 0x0E;
        EXPECT_EQ(IsFatPartitionType(static_cast<std::uint8_t>(type)), fat) << type;
        EXPECT_EQ(IsExtendedPartitionType(static_cast<std::uint8_t>(type)), type == 5 || type == 0x0F) << type;
    }
}

// A GPT behind the protective entry: its FAT partitions follow the MBR's drives in entry
// order; a partition that a hybrid MBR names too, and one that holds no FAT, give no drive.
TEST_F(DriveListTest, GptFatPartitionsFollowTheMbrDrivesInEntryOrder) {
    // Start and end are inclusive LBAs: the ESP spans 7879 - 5000 + 1 = 2880 sectors.
    for (auto& [lba, bytes] : test::GptSectors(device.TotalSectors, {{test::kEfiSystemType, 5000, 7879, "ESP"},
                                                                     {test::kBasicDataType, 3000, 4999, "A"},
                                                                     {test::kBasicDataType, 9000, 9999, "empty"},
                                                                     {test::kBasicDataType, 100, 2979, "hybrid"}}))
        disk->sector(lba) = bytes;
    // The MBR drive at 100 comes first, and the GPT entry at 100 adds no second drive. 9000 holds
    // no FAT volume, so it is skipped, and the rest follow in GPT entry order.
    Entry(0, 1, 0x06, 100, 2880);  // the hybrid MBR's own view of the last GPT entry
    Volume(100, "HYBRID     ");
    Volume(3000, "DATA       ");
    Volume(5000, "ESP        ");
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{100, 5000, 3000}));
    EXPECT_EQ(drives.Items(1)->SectorCount, 2880u);
    EXPECT_EQ(drives.Items(1)->Name, "ESP        ");

    // The primary header damaged: the same drives through the backup copy.
    drives.Clear();
    // Flipping one header byte makes the primary GPT unusable, so the same drives have to come
    // from the backup copy.
    disk->sector(1)[0x38] ^= 0xFF;
    drives.DetectDrives(device);
    EXPECT_EQ(Starts(), (std::vector<std::uint32_t>{100, 5000, 3000}));
    EXPECT_TRUE(log.contains("the primary GUID partition table is damaged; read the backup copy"));
}

// The protective entry alone, with no table behind it, adds nothing.
TEST_F(DriveListTest, ProtectiveEntryWithoutTableAddsNothing) {
    // The 0xEE entry is neither FAT nor extended, and no GPT lies behind it, so the boot sector at
    // 1 is never opened.
    Entry(0, 0, 0xEE, 1, 1'999'999);
    Volume(1, "NOTADRIVE  ");
    drives.DetectDrives(device);
    EXPECT_EQ(drives.Count(), 0);
}

}  // namespace
}  // namespace tarvik
