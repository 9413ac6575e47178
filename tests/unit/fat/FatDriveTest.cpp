// TFATdrive on crafted volumes: opening, the empty-FAT test, the messages, FAT entries
// through the cache, the directory cursor and its bounds.
#include "FatDriveFixture.h"
#include "fat/FatItems.h"

namespace tarvik {
namespace {

using namespace fat;
using test::BootParams;
using test::Floppy;

// An empty subclass, so the tests below run under the suite name FatDrive with the fixture's disk,
// log and dialogs.
struct FatDrive : test::FatDriveFixture {};

TEST_F(FatDrive, OpensAFloppy) {
    Make(Floppy(), 0);
    ASSERT_TRUE(drive->Open(false));
    const FatLayout& L = drive->Layout;
    EXPECT_EQ(L.FatType, ftFat12);
    // Root at 19 = 1 reserved + 2 FATs × 9 sectors; data at 33 = 19 + 224 entries × 32 bytes /
    // 512, which is 14 sectors.
    EXPECT_EQ(L.RootSector, 19u);
    EXPECT_EQ(L.FirstDataSector, 33u);
    // One sector per cluster, so 2880 − 33 = 2847 clusters.
    EXPECT_EQ(L.ClusterCount, 2847u);
    EXPECT_EQ(drive->Name, "FLOPPY     ");
    EXPECT_TRUE(drive->Readable());
    // Bytes 11–12 of the boot record hold bytes per sector, little-endian: 0x0200 = 512.
    EXPECT_EQ(drive->BootRecord[11], 0x00);
    EXPECT_EQ(drive->BootRecord[12], 0x02);
    EXPECT_TRUE(log.contains("Hexdump: "));
    EXPECT_TRUE(dialogs.boxes.empty());
    // The four virtual folders.
    auto* root = dynamic_cast<TFATDirectory*>(drive->RootFolder.get());
    auto* deleted = dynamic_cast<TFATDirectory*>(drive->DeletedFolder.get());
    auto* lost = dynamic_cast<TFATDirectory*>(drive->LostFolder.get());
    auto* searched = dynamic_cast<TFATDirectory*>(drive->SearchedFolder.get());
    ASSERT_TRUE(root && deleted && lost && searched);
    EXPECT_EQ(root->Name, "Root");
    EXPECT_EQ(deleted->Name, "Deleted");
    EXPECT_EQ(lost->Name, "Lost");
    EXPECT_EQ(searched->Name, "Searched");
    // The root and the deleted folder both start at the fixed root's sector 19; a FAT12 root has
    // no cluster, hence 0.
    EXPECT_EQ(root->FirstSector, 19u);
    EXPECT_EQ(deleted->FirstSector, 19u);
    EXPECT_EQ(root->FirstCluster, 0u);
    // Root and deleted get their lists only when read, while lost and searched start with an empty
    // list ready to be filled.
    EXPECT_EQ(root->Children, nullptr);
    EXPECT_EQ(deleted->Children, nullptr);
    ASSERT_NE(lost->Children, nullptr);
    EXPECT_TRUE(lost->Children->empty());
    ASSERT_NE(searched->Children, nullptr);
    EXPECT_EQ(lost->FirstSector, 0u);
    EXPECT_EQ(root->Drive, drive.get());
    EXPECT_EQ(root->Parent, nullptr);
}

TEST_F(FatDrive, OpensAVolumeBehindItsStartSector) {
    BootParams p = Floppy();
    // The boot sector sits at device sector 63 and SetEntry writes the FATs from 64. Reading entry
    // 2 back as 3 shows the FAT is found relative to the volume's start.
    Make(p, 63);
    SetEntry(2, 3);
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->GetFatEntry(2, 0), 3u);
    // A single link between clusters makes the FAT count as used, so FAT 1 is read.
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(1));
}

TEST_F(FatDrive, BootSectorBeforeTheStartIsReadAtItsDeviceSector) {
    Make(Floppy(), 63);
    drive->StartSector = 70;  // a rebuilt drive may start behind its boot sector
    // The boot sector is still read at BootSector 63, not at StartSector 70; otherwise the label
    // would not be found.
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->Name, "FLOPPY     ");
}

TEST_F(FatDrive, EmptyFatTest) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        std::uint8_t mode;
    };
    // Mode 0 treats the FAT as empty. Free entries, end marks and bad marks leave it at 0; a link
    // anywhere selects copy 1. Entry 2800 lies at byte 2800 + 1400 = 4200, in the ninth and last
    // FAT sector.
    const Case cases[] = {
        {"all free", {}, 0},
        {"only end marks", {{2, 0xFFF}, {9, 0xFF8}, {16, 0xFFF}}, 0},
        {"a bad mark", {{4, 0xFF7}}, 0},
        {"a link at 16", {{16, 17}}, 1},
        {"a link at 2", {{2, 3}}, 1},
        {"a link only at 17", {{17, 18}}, 1},
        {"a link far into the FAT", {{2800, 2801}}, 1},
    };
    for (const Case& c : cases) {
        // A fresh disk per case, so entries from earlier cases don't carry over.
        Make(Floppy());
        for (const auto& [n, v] : c.entries) SetEntry(n, v);
        ASSERT_TRUE(drive->Open(true)) << c.what;
        EXPECT_EQ(drive->FatMode, TFatMode::Copy(c.mode)) << c.what;
    }
}

TEST_F(FatDrive, ADamagedFirstFatGivesWayToASoundCopy) {
    // Both copies keep their media entries and a chain far into the volume; then FAT 1's first
    // sector is overwritten with 0xFF, which reads as end marks everywhere and no media byte.
    Make(Floppy());
    // Entry 0 holds the media value and entry 1 an end mark. The chain 900 → 901 lies at byte
    // 1350, in FAT sector 2, beyond the sector overwritten below.
    SetEntry(0, 0xFF0);
    SetEntry(1, 0xFFF);
    SetEntry(900, 901);
    SetEntry(901, 0xFFF);
    ASSERT_TRUE(drive->Open(false));
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(1));
    EXPECT_TRUE(dialogs.boxes.empty());
    // With the volume at 0, sector params.reserved (1) is FAT 1's first sector; FAT 2's first
    // sector, at 10, stays sound.
    auto& first = disk->sector(params.reserved);
    std::fill(first.begin(), first.end(), std::uint8_t(0xFF));
    // This open finds FAT 1 unsound and switches to FAT 2, reporting it in one box.
    ASSERT_TRUE(drive->Open(false));
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(2));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("FAT 2 is read instead"), std::string::npos);
    // Without a sound copy, the first that holds links is read.
    SetEntryIn(1, 0, 0xFFF, fat::ftFat12);
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(1));
}

TEST_F(FatDrive, EmptyFatTestIgnoresLinksToTheRootCluster) {
    BootParams p;
    p.fat32 = true;
    p.reserved = 32;
    p.fatSize = 600;
    // 32 reserved sectors, then two FATs of 600 sectors, then 70000 sectors for data; the root
    // cluster is 5.
    p.totalSectors = 32 + 1200 + 70000;
    p.rootCluster = 5;
    Make(p);
    // A link into the root cluster alone does not count as use. The mode stays 0 until an ordinary
    // link such as 4 → 6 is added.
    SetEntry(3, 5);
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->Layout.FatType, ftFat32);
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(0));
    SetEntry(4, 6);
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(1));
}

TEST_F(FatDrive, OneClusterVolumeFollowsClustersConsecutively) {
    BootParams p = Floppy();
    // 34 sectors leave 34 − 33 = 1 data cluster. With that one cluster the FAT is treated as
    // empty, even though 2 → 3 is set.
    p.totalSectors = 34;
    Make(p);
    SetEntry(2, 3);
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->Layout.ClusterCount, 1u);
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(0));
}

TEST_F(FatDrive, BadParametersShowTheBoxUnlessQuiet) {
    BootParams p = Floppy();
    p.bytesPerSector = 0;
    Make(p);
    // A zero bytes-per-sector value can't yield a layout. Open fails and shows one information
    // box, yet it still creates the four folders and leaves the drive unreadable.
    EXPECT_FALSE(drive->Open(false));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Error");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.boxes[0].text, "Bad parameters for calculating logical drive information from Boot Sector");
    EXPECT_TRUE(drive->RootFolder && drive->DeletedFolder && drive->LostFolder && drive->SearchedFolder);
    EXPECT_FALSE(drive->Readable());
    dialogs.boxes.clear();
    // The quiet open fails the same way, without a box.
    EXPECT_FALSE(drive->Open(true));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FatDrive, UnreadableBootSectorGivesNoFolders) {
    Make(Floppy());
    // Device sector 0 fails, so the boot sector can't be read at all.
    faulty->failSectors(0, 1);
    // Unlike bad parameters, an unreadable boot sector shows no box and creates no folders.
    EXPECT_FALSE(drive->Open(false));
    EXPECT_FALSE(drive->RootFolder);
    EXPECT_FALSE(drive->SearchedFolder);
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(scope.prompt.questions.size(), 1u);  // the device layer asked, and was told Abort
}

TEST_F(FatDrive, Fat12EntryAcrossTheSectorEnd) {
    Make(Floppy());
    SetEntry(2, 3);  // so that the FAT is in use
    // 341 is written before 340 because both touch byte 511. SetEntryIn reads and merges the
    // shared nibble, so the second write keeps the first.
    SetEntry(341, 0xABC);
    SetEntry(340, 0x123);
    ASSERT_TRUE(drive->Open(true));
    // 341 starts on byte 511 of the first FAT sector and ends in the second.
    EXPECT_EQ(drive->GetFatEntry(341, 0), 0xABCu);
    EXPECT_EQ(drive->GetFatEntry(340, 0), 0x123u);
    // The cache holds the sector where the entry starts: volume sector 1 for copy 0, and 1 + 9 =
    // 10 for copy 1.
    EXPECT_EQ(drive->CachedFatSector(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(drive->GetFatEntry(341, 1), 0xABCu);
    EXPECT_EQ(drive->CachedFatSector(), std::optional<std::uint32_t>(10));
}

TEST_F(FatDrive, FatEntryRangeAndCopies) {
    Make(Floppy());
    ASSERT_TRUE(drive->Open(true));
    // last = 2847 + 1 = 2848, the highest cluster number; entry 1 and entry 2849 fall outside the
    // valid 2–2848.
    const std::uint32_t last = drive->Layout.ClusterCount + 1;
    SetEntry(last, 0xFFF);
    // An out-of-range entry returns 0 and logs the valid range.
    EXPECT_EQ(drive->GetFatEntry(1, 0), 0u);
    EXPECT_TRUE(log.contains("GetFAT error, wrong parameter: N 1 (valid range is 2-2848)"));
    EXPECT_EQ(drive->GetFatEntry(last + 1, 0), 0u);
    EXPECT_TRUE(log.contains("GetFAT error, wrong parameter: N 2849 (valid range is 2-2848)"));
    log.lines.clear();
    EXPECT_EQ(drive->GetFatEntry(last, 0), 0xFFFu);
    EXPECT_TRUE(log.lines.empty());
    // A copy the volume does not have.
    EXPECT_EQ(drive->GetFatEntry(last, 2), 0u);
    EXPECT_TRUE(log.contains("FAT copy 3"));
    // Copies are told apart.
    SetEntryIn(1, 5, 0x777, ftFat12);
    EXPECT_EQ(drive->GetFatEntry(5, 0), 0u);
    EXPECT_EQ(drive->GetFatEntry(5, 1), 0x777u);
}

TEST_F(FatDrive, FatSectorIsReadOnceWhileCached) {
    Make(Floppy());
    ASSERT_TRUE(drive->Open(true));
    drive->GetFatEntry(3, 0);
    const std::size_t before = disk->reads;
    // Entries 4–299 end by byte 449, all in the cached FAT sector 1, so the disk sees no further
    // read.
    for (std::uint32_t n = 4; n < 300; ++n) drive->GetFatEntry(n, 0);
    EXPECT_EQ(disk->reads, before);
    // Decoding a boot record again forgets every cache.
    ASSERT_TRUE(drive->DecodeBootSector(drive->BootRecord, true));
    drive->GetFatEntry(3, 0);
    // After the decode, the first entry read caches sector 1 again, and no directory sector is
    // held.
    EXPECT_EQ(drive->CachedFatSector(), std::optional<std::uint32_t>(1));
    EXPECT_FALSE(drive->CachedDirectorySector());
}

TEST_F(FatDrive, UnreadableSectorsReadAsZerosAndAreTriedAgain) {
    Make(Floppy());
    SetEntry(2, 3);
    SetEntry(400, 401);  // in FAT sector 2
    ASSERT_TRUE(drive->Open(true));
    drive->GetFatEntry(3, 0);  // FAT sector 1 in the cache
    // Volume sector 2, which holds entry 400 at byte 600, is made to fail.
    faulty->failSectors(2, 1, 512, 1);
    EXPECT_EQ(drive->GetFatEntry(400, 0), 0u);  // not the bytes of sector 1
    // A failed read leaves nothing cached, not even the earlier sector 1, so the next call goes to
    // the disk again.
    EXPECT_FALSE(drive->CachedFatSector());
    EXPECT_EQ(drive->GetFatEntry(400, 0), 401u);  // read again, now readable
    // A directory sector that cannot be read ends the folder with a zero entry.
    Number(19);
    Number(20);
    fat::TDirCursor c;
    c.Sector = 19;
    std::array<std::uint8_t, 32> entry{};
    ASSERT_TRUE(drive->ReadNextEntry(c, entry));
    faulty->failSectors(20, 1, 512, 1);
    // Index 16 is past the 16 entries of sector 19, so the next entry needs the failing sector 20.
    c.Index = 16;
    ASSERT_TRUE(drive->ReadNextEntry(c, entry));
    EXPECT_EQ(entry, (std::array<std::uint8_t, 32>{}));
}

TEST_F(FatDrive, CursorInFatModeZeroFollowsClusterNumbers) {
    Make(Floppy());
    SetEntry(7, 0xFFF);  // the FAT says the chain ends at 7
    ASSERT_TRUE(drive->Open(true));
    Number(drive->ClusterToSector(7));
    Number(drive->ClusterToSector(8));
    std::array<std::uint8_t, 512> buffer{};
    for (const std::uint8_t mode : {std::uint8_t(0), std::uint8_t(1)}) {
        // Mode 0 ignores the FAT and steps to the next cluster number. Mode 1 follows FAT 1, where
        // 7 is an end mark, so the walk stops after cluster 7's only sector.
        drive->FatMode = TFatMode::Copy(mode);
        fat::TDirCursor c;
        c.Cluster = 7;
        ASSERT_TRUE(drive->ReadDataSector(c, buffer));
        EXPECT_EQ(NumberIn(buffer, 0), drive->ClusterToSector(7));
        if (mode == 0) {
            ASSERT_TRUE(drive->ReadDataSector(c, buffer));
            EXPECT_EQ(c.Cluster, 8u);
            EXPECT_EQ(NumberIn(buffer, 0), drive->ClusterToSector(8));
        } else {
            EXPECT_FALSE(drive->ReadDataSector(c, buffer));
        }
    }
}

TEST_F(FatDrive, CursorRange) {
    Make(Floppy());
    ASSERT_TRUE(drive->Open(true));
    std::array<std::uint8_t, 512> buffer{};
    fat::TDirCursor c;
    // 2848, the last cluster, is accepted; 2849 is refused by both cursor reads, each logging the
    // range 0–2848.
    c.Cluster = drive->Layout.ClusterCount + 1;
    EXPECT_TRUE(drive->ReadDataSector(c, buffer));
    c = {};
    c.Cluster = drive->Layout.ClusterCount + 2;
    EXPECT_FALSE(drive->ReadDataSector(c, buffer));
    EXPECT_TRUE(log.contains("ReadDataSec error, wrong parameter: cluster 2849 (valid range is 0-2848)"));
    std::array<std::uint8_t, 32> entry{};
    EXPECT_FALSE(drive->ReadNextEntry(c, entry));
    EXPECT_TRUE(log.contains("GetNextRecord error, wrong parameter: cluster 2849 (valid range is 0-2848)"));
}

TEST_F(FatDrive, CursorWalksTheFixedRootBySectors) {
    Make(Floppy());
    ASSERT_TRUE(drive->Open(true));
    for (std::uint32_t s = 19; s < 22; ++s) Number(s);
    fat::TDirCursor c;
    c.Sector = drive->Layout.RootSector;
    std::array<std::uint8_t, 32> entry{};
    std::vector<std::uint32_t> seen;
    // 40 entries at 16 per sector cover sectors 19, 20 and half of 21, leaving the cursor on 21.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(drive->ReadNextEntry(c, entry));
        seen.push_back(NumberIn(entry, 0));
    }
    EXPECT_EQ(seen[0], 19u);
    EXPECT_EQ(seen[15], 19u);
    EXPECT_EQ(seen[16], 20u);  // 16 entries per sector
    EXPECT_EQ(seen[32], 21u);
    EXPECT_EQ(c.Sector, 21u);
    // Sector mode ends at the end of the volume, not beyond.
    c = {};
    // 2879 is the last of 2880 volume sectors; once its 16 entries are used up, there is no next
    // sector.
    c.Sector = 2879;
    EXPECT_TRUE(drive->ReadNextEntry(c, entry));
    c.Index = 16;
    EXPECT_FALSE(drive->ReadNextEntry(c, entry));
}

TEST_F(FatDrive, CursorFollowsTheChainAcrossClusters) {
    BootParams p = Floppy();
    // Two sectors per cluster, so each cluster yields two data sectors and 32 directory entries.
    p.sectorsPerCluster = 2;
    Make(p);
    SetEntry(10, 20);
    SetEntry(20, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    ASSERT_EQ(drive->FatMode, TFatMode::Copy(1));
    std::vector<std::uint32_t> sectors;
    std::array<std::uint8_t, 512> buffer{};
    for (std::uint32_t cl : {10u, 20u})
        for (std::uint32_t k = 0; k < 2; ++k) Number(drive->ClusterToSector(cl) + k);
    fat::TDirCursor c;
    c.Cluster = 10;
    while (drive->ReadDataSector(c, buffer)) sectors.push_back(NumberIn(buffer, 0));
    const std::uint32_t s10 = drive->ClusterToSector(10), s20 = drive->ClusterToSector(20);
    EXPECT_EQ(sectors, (std::vector<std::uint32_t>{s10, s10 + 1, s20, s20 + 1}));
    // Entries: 32 per cluster of two sectors, then the next cluster.
    c = {};
    c.Cluster = 10;
    std::array<std::uint8_t, 32> entry{};
    int count = 0;
    while (drive->ReadNextEntry(c, entry)) ++count;
    // 2 clusters × 2 sectors × 16 entries = 64.
    EXPECT_EQ(count, 64);
}

TEST_F(FatDrive, ChainThatLoopsEnds) {
    Make(Floppy());
    SetEntry(10, 11);
    SetEntry(11, 12);
    SetEntry(12, 10);
    ASSERT_TRUE(drive->Open(true));
    ASSERT_EQ(drive->FatMode, TFatMode::Copy(1));
    fat::TDirCursor c;
    c.Cluster = 10;
    std::array<std::uint8_t, 32> entry{};
    std::uint64_t steps = 0;
    while (drive->ReadNextEntry(c, entry) && steps < 10'000'000) ++steps;
    // The walk must stop within one pass over every cluster number at 16 entries each, and it must
    // log the loop.
    EXPECT_LE(steps, std::uint64_t(drive->Layout.ClusterCount + 1) * 16);
    EXPECT_TRUE(log.contains("loop"));
}

TEST_F(FatDrive, BadLinkEndsTheWalkWithoutReadingIt) {
    Make(Floppy());
    // 0xFF7 is a FAT12 bad mark.
    SetEntry(10, 0xFF7);
    ASSERT_TRUE(drive->Open(true));
    drive->FatMode = TFatMode::Copy(1);
    fat::TDirCursor c;
    c.Cluster = 10;
    std::array<std::uint8_t, 512> buffer{};
    EXPECT_TRUE(drive->ReadDataSector(c, buffer));
    // The bad link is not followed: the second read fails, and the log names the cluster as 4087,
    // the decimal of 0xFF7.
    EXPECT_FALSE(drive->ReadDataSector(c, buffer));
    EXPECT_TRUE(log.contains("cluster 4087"));
}

TEST_F(FatDrive, ReadSectorsAddsTheStartSectorWithoutWrapping) {
    Make(Floppy(), 100);
    drive->Layout = {};
    Number(5);
    std::array<std::uint8_t, 512> buffer{};
    // Volume sector 5 is device sector 105, where Number wrote the volume number 5.
    ASSERT_TRUE(drive->ReadSectors(5, 1, false, buffer));
    EXPECT_EQ(NumberIn(buffer, 0), 5u);
    // 0xFFFFFFF0 + 100 would wrap a 32-bit sector number to 84; the read is refused instead.
    EXPECT_FALSE(drive->ReadSectors(0xFFFFFFF0u, 1, false, buffer));
}

}  // namespace
}  // namespace tarvik
