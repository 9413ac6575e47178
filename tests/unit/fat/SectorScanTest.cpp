// The rebuild of a FAT32 volume without its boot sector from crafted sectors fed in order:
// FAT copies, folder starts, the root folder; the boot record it makes; pairs of folder
// starts that give no cluster size; and the bounds of the rebuilt volume's size.
#include "fat/FatAnalyser.h"
#include "TestEngine.h"

#include "FatDriveFixture.h"
#include "FolderBuilder.h"
#include "devices/DriveList.h"
#include "fat/FatDrive.h"
#include "fat/SectorVerdict.h"

#include <optional>

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using fat::ftFat16;
using fat::ftFat32;
using Bytes = std::vector<std::uint8_t>;

// The crafted volume: its FAT copies of 50 sectors start at sector 100, so cluster 2 is at
// 200; clusters of 8 sectors; the root folder at cluster 2, folders at clusters 5 and 13.
constexpr std::uint32_t kFatStart = 100, kFatSize = 50, kDataStart = 200, kPerCluster = 8;
constexpr std::uint32_t Cluster(std::uint32_t c) { return kDataStart + (c - 2) * kPerCluster; }

Bytes FirstFatSector() {
    Bytes s(512, 0);
    putLE(s, 0, 0x0FFFFFF8, 4);
    putLE(s, 4, 0x0FFFFFFF, 4);
    putLE(s, 8, 0x0FFFFFFF, 4);  // the root folder, one cluster
    for (std::uint32_t n = 3; n < 40; ++n) putLE(s, 4 * n, n + 1, 4);
    putLE(s, 4 * 40, 0x0FFFFFFF, 4);
    return s;
}

Bytes InnerFatSector() {
    Bytes s(512, 0);
    for (std::uint32_t n = 0; n < 128; ++n) putLE(s, 4 * n, 1000 + n, 4);
    return s;
}

Bytes Sector(const std::vector<Entry>& entries) {
    Bytes s(512, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) std::copy(entries[i].begin(), entries[i].end(), s.begin() + i * 32);
    return s;
}

Bytes RootSector() {
    std::vector<Entry> e{ShortEntry("CRAFTED    ", 0x08, 0)};
    for (std::uint32_t i = 0; i < 15; ++i) e.push_back(ShortEntry("FILE" + std::to_string(10 + i) + "  BIN", 0x20, 20 + i, 900));
    return Sector(e);
}

Bytes FolderStart(std::uint32_t cluster) { return Sector(DotEntries(cluster, 0)); }

struct SectorScanTest : ::testing::Test {
    DiskScope scope;
    RecordingLog log;
    RecordingDialogs dialogs;
    std::shared_ptr<SparseSource> disk = std::make_shared<SparseSource>(std::uint64_t(20000) * 512);
    std::shared_ptr<FaultySource> faulty = std::make_shared<FaultySource>(disk);
    std::unique_ptr<TDevice> device = DeviceOverSource(tarvik::test::Engine(), faulty, true);
    TDriveList drives{FatDriveClass()};
    TFATAnalyser analyser;

    void SetUp() override { analyser.BeginScan(*device, drives); }
    void TearDown() override { analyser.EndScan(); }

    // Which parts of a sector's verdict are judged ahead, as the lost-drive search's workers
    // do (bit 0 the FAT part, bit 1 the folder part); none: the analyser's own AnalyseSector.
    std::optional<unsigned> judgedParts;

    // Puts the sector on the disk and feeds it to the analyser.
    bool Feed(std::uint32_t sector, const Bytes& bytes) {
        disk->sector(sector) = bytes;
        if (!judgedParts) return analyser.AnalyseSector(*device, sector, bytes);
        const TSectorVerdict verdict = fat::JudgeLostDriveSector(bytes, *judgedParts & 1, *judgedParts & 2);
        return analyser.AnalyseJudgedSector(*device, sector, bytes, verdict);
    }
    // The sectors of the crafted volume up to the second folder start.
    void FeedVolume() {
        EXPECT_FALSE(Feed(kFatStart, FirstFatSector()));
        EXPECT_FALSE(Feed(kFatStart + 1, InnerFatSector()));
        EXPECT_FALSE(Feed(kFatStart + kFatSize, FirstFatSector()));
        EXPECT_FALSE(Feed(Cluster(2), RootSector()));
        EXPECT_FALSE(Feed(Cluster(5), FolderStart(5)));
    }
};

// Verdicts judged ahead, whole or in part (the scan judges the rest itself), rebuild the
// same volume as the sectors fed plainly.
TEST_F(SectorScanTest, JudgedAheadRebuildsTheSameVolume) {
    for (const unsigned parts : {0u, 1u, 2u, 3u}) {
        judgedParts = parts;
        analyser.ResetScan();
        FeedVolume();
        ASSERT_TRUE(Feed(Cluster(13), FolderStart(13))) << parts;
        ASSERT_EQ(drives.Count(), static_cast<std::int32_t>(parts + 1));
        auto* drive = dynamic_cast<TFATdrive*>(drives.Items(static_cast<std::int32_t>(parts)));
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->StartSector, kFatStart - 1) << parts;
        EXPECT_EQ(drive->Layout.SectorsPerCluster, kPerCluster) << parts;
        EXPECT_EQ(drive->Layout.FatSize, kFatSize) << parts;
        EXPECT_EQ(drive->Layout.NumberOfFats, 2) << parts;
        EXPECT_EQ(drive->Layout.RootCluster, 2u) << parts;
    }
}

TEST_F(SectorScanTest, RebuildsTheVolumeFromItsFatsAndFolders) {
    FeedVolume();
    const auto& s = analyser.Scan();
    EXPECT_EQ(s.FatStart, kFatStart);
    EXPECT_EQ(s.FatCopies, 2);
    EXPECT_EQ(s.FatSize, kFatSize);
    EXPECT_EQ(s.FatType, ftFat32);
    EXPECT_TRUE(s.RootCandidate);
    ASSERT_TRUE(Feed(Cluster(13), FolderStart(13)));

    ASSERT_EQ(drives.Count(), 1);
    auto* drive = dynamic_cast<TFATdrive*>(drives.Items(0));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->Name, "DRIVE (without BootSec)");
    EXPECT_EQ(drive->DriveFlags, 3);
    EXPECT_EQ(drive->StartSector, kFatStart - 1);
    EXPECT_EQ(drive->BootSector, kFatStart - 1);
    EXPECT_TRUE(drive->Readable());
    EXPECT_EQ(drive->Layout.FatType, ftFat32);
    EXPECT_EQ(drive->Layout.SectorsPerCluster, kPerCluster);
    EXPECT_EQ(drive->Layout.FatSize, kFatSize);
    EXPECT_EQ(drive->Layout.NumberOfFats, 2);
    EXPECT_EQ(drive->StartSector + drive->Layout.FirstDataSector, kDataStart);
    EXPECT_EQ(drive->Layout.RootCluster, 2u);
    EXPECT_EQ(drive->SectorCount, drive->Layout.TotalSectors);
    EXPECT_NE(drive->RootFolder, nullptr);
    EXPECT_TRUE(log.contains("FAT startsec: 100, endsec: 149"));
    EXPECT_TRUE(log.contains("data startsec: 200"));
    EXPECT_TRUE(log.contains("root clus: 2\r"));
    // The rebuilt drive reads its root folder through the analyser's own tests.
    EXPECT_TRUE(drive->Analyser.HasSingleVolumeLabel(*drive, 2, 0));
    EXPECT_TRUE(drive->Analyser.IsDirectorySector(*drive, 2, 0));
    EXPECT_TRUE(drive->Analyser.IsSubdirectoryStart(*drive, 5, 0));
    // The scan starts again for the next volume.
    EXPECT_EQ(analyser.Scan().FatStart, 0u);
    EXPECT_FALSE(analyser.Scan().FatFound);
}

TEST_F(SectorScanTest, AThirdFatCopyKeepsTheSizeOfTheFirst) {
    Feed(kFatStart, FirstFatSector());
    Feed(kFatStart + kFatSize, FirstFatSector());
    Bytes nearlyTheSame = FirstFatSector();
    for (std::size_t i = 300; i < 315; ++i) nearlyTheSame[i] ^= 0xFF;  // 15 bytes differ: still a copy
    Feed(kFatStart + 2 * kFatSize, nearlyTheSame);
    EXPECT_EQ(analyser.Scan().FatCopies, 3);
    EXPECT_EQ(analyser.Scan().FatSize, kFatSize);
    EXPECT_EQ(analyser.Scan().FatEnd, kFatStart + kFatSize - 1);
    Bytes another = FirstFatSector();
    for (std::size_t i = 300; i < 316; ++i) another[i] ^= 0xFF;  // 16 differ: the FAT of something else
    Feed(kFatStart + 3 * kFatSize, another);
    EXPECT_EQ(analyser.Scan().FatCopies, 3);
}

TEST_F(SectorScanTest, TwoFolderStartsGiveClusterSizeAndDataStart) {
    // The example of folders at sectors 10000 and 10064 naming clusters 5 and 13.
    Feed(kFatStart, FirstFatSector());
    Feed(10000, FolderStart(5));
    Feed(10064, FolderStart(13));
    EXPECT_EQ(analyser.Scan().SectorsPerCluster, 8);
    EXPECT_EQ(analyser.Scan().DataStart, 9976u);
    // Without a second FAT copy the first one reaches up to the data area.
    EXPECT_EQ(analyser.Scan().FatEnd, 9975u);
    EXPECT_EQ(analyser.Scan().FatSize, 9976u - kFatStart);
    EXPECT_EQ(drives.Count(), 0);  // no root folder seen
}

TEST_F(SectorScanTest, FolderPairsThatGiveNoClusterSizeAreSkipped) {
    Feed(kFatStart, FirstFatSector());
    Feed(kFatStart + kFatSize, FirstFatSector());
    Feed(Cluster(2), RootSector());
    Feed(Cluster(5), FolderStart(5));
    struct Case {
        const char* what;
        std::uint32_t sector, cluster;
    };
    const Case skipped[] = {
        {"the same cluster again (a copy of the folder)", Cluster(5) + 40, 5},
        {"a smaller cluster further on", Cluster(9), 4},
        {"more than 128 sectors per cluster", Cluster(5) + 129 * 2, 7},
        {"a cluster size of 0", Cluster(5) + 1, 1000},
        {"cluster 2 would lie before the FAT", Cluster(5) + 100, 6},
    };
    for (const Case& c : skipped) {
        log.lines.clear();
        EXPECT_FALSE(Feed(c.sector, FolderStart(c.cluster))) << c.what;
        EXPECT_EQ(analyser.Scan().SectorsPerCluster, 0) << c.what;
        EXPECT_TRUE(log.contains("gives no cluster size")) << c.what;
    }
    // A usable pair still completes the volume afterwards.
    EXPECT_TRUE(Feed(Cluster(13), FolderStart(13)));
    EXPECT_EQ(analyser.Scan().FatStart, 0u);  // reset after the drive was made
    ASSERT_EQ(drives.Count(), 1);
    EXPECT_EQ(dynamic_cast<TFATdrive*>(drives.Items(0))->Layout.SectorsPerCluster, kPerCluster);
}

TEST_F(SectorScanTest, NothingBeforeTheFirstFatSector) {
    EXPECT_FALSE(Feed(50, RootSector()));
    EXPECT_FALSE(Feed(60, FolderStart(5)));
    EXPECT_FALSE(analyser.Scan().FatFound);
    EXPECT_FALSE(analyser.Scan().RootCandidate);
    EXPECT_EQ(analyser.Scan().FirstDotCluster, 0u);
}

TEST_F(SectorScanTest, RootCandidateNotAtTheStartOfItsClusterIsDropped) {
    Feed(kFatStart, FirstFatSector());
    Feed(kFatStart + kFatSize, FirstFatSector());
    Feed(Cluster(2) + 3, RootSector());  // a run of one sector, three sectors into the cluster
    Feed(Cluster(5), FolderStart(5));
    EXPECT_FALSE(Feed(Cluster(13), FolderStart(13)));
    EXPECT_FALSE(analyser.Scan().RootCandidate);
    EXPECT_EQ(drives.Count(), 0);
}

// The rebuilt volume ends where the device does (20,000 sectors): no cluster of it lies past
// the device, and its few clusters do not make the FAT32 volume a FAT12 one.
TEST_F(SectorScanTest, TheRebuiltVolumeEndsAtTheDeviceEnd) {
    FeedVolume();
    ASSERT_TRUE(Feed(Cluster(13), FolderStart(13)));
    auto& drive = *dynamic_cast<TFATdrive*>(drives.Items(0));
    const fat::FatLayout& L = drive.Layout;
    EXPECT_EQ(L.FatType, ftFat32);
    EXPECT_EQ(L.ClusterCount, (20000u - kDataStart) / kPerCluster);
    EXPECT_EQ(drive.StartSector + L.TotalSectors, 20000u);
    EXPECT_EQ(drive.SectorCount, L.TotalSectors);
    EXPECT_EQ(drive.LastClusterOnDevice(), L.MaxCluster());

    faulty->clearLog();
    std::uint8_t code = 0;
    std::string extension;
    for (const std::uint32_t cluster : {static_cast<std::uint32_t>(L.MaxCluster() + 1), 3'000'000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(drive.Analyser.DetectFileInCluster(drive, cluster, code, extension)) << cluster;
        EXPECT_FALSE(drive.Analyser.IsDirectorySector(drive, cluster, 0)) << cluster;
    }
    std::vector<std::uint8_t> sector(512);
    EXPECT_FALSE(drive.ReadSectors(L.TotalSectors, 1, true, sector));
    EXPECT_FALSE(drive.ReadSectors(0xFFFFFFF0u, 1, true, sector));
    // Nothing past the device was read or asked about.
    EXPECT_TRUE(faulty->reads.empty());
    EXPECT_TRUE(scope.prompt.questions.empty());
}

// What bounds a rebuilt volume: the clusters its FAT addresses, the device, the partition
// entry (a drive of the list from one) that it lies in.
TEST(RebuiltClusterCount, TheFatTheDeviceAndThePartitionBoundIt) {
    DiskScope scope;
    struct Case {
        const char* what;
        std::uint64_t deviceSectors;
        std::uint32_t start, partitionStart, partitionSectors;  // partitionSectors 0: no entry
        std::uint8_t fatType;
        std::uint32_t expected;
    };
    // FAT copies of 50 sectors, 8 sectors per cluster; data from start + 101.
    const Case cases[] = {
        {"device", 20000, 99, 0, 0, ftFat32, (20000 - 200) / 8},
        {"FAT32 entries", 1'000'000, 99, 0, 0, ftFat32, 50 * 128 - 2},
        {"FAT16 entries", 1'000'000, 99, 0, 0, ftFat16, 50 * 256 - 2},
        {"partition", 1'000'000, 99, 50, 10000, ftFat32, (10050 - 200) / 8},
        {"partition it does not lie in", 1'000'000, 99, 100, 1000, ftFat32, 50 * 128 - 2},
        {"data area past the device", 150, 99, 0, 0, ftFat32, 0},
    };
    for (const Case& c : cases) {
        auto device = DeviceOverSource(tarvik::test::Engine(), std::make_shared<SparseSource>(c.deviceSectors * 512), true);
        TDriveList drives{FatDriveClass()};
        if (c.partitionSectors != 0) {
            auto partition = std::make_unique<TFATdrive>();
            partition->Device = device.get();
            partition->StartSector = c.partitionStart;
            partition->SectorCount = c.partitionSectors;
            drives.Add(std::move(partition));
        }
        EXPECT_EQ(RebuiltClusterCount(*device, &drives, c.start, 2, 50, 8, c.fatType), c.expected) << c.what;
    }
}

TEST(BuildBootRecord, FieldsOfTheRebuiltRecord) {
    DiskScope scope;
    auto device = DeviceOverSource(tarvik::test::Engine(), std::make_shared<SparseSource>(1 << 20), true);
    std::array<std::uint8_t, 90> record{};
    record.fill(0xAA);

    BuildBootRecord(*device, record, 100, 2, 1, 0, 512, 4, ftFat16);
    const ByteView r(record);
    EXPECT_EQ(r.u16or0(11), 512);
    EXPECT_EQ(r.u8or0(13), 4);
    EXPECT_EQ(r.u16or0(14), 1);
    EXPECT_EQ(r.u8or0(16), 2);
    EXPECT_EQ(r.u16or0(17), 512);
    EXPECT_EQ(r.u16or0(22), 1);
    EXPECT_EQ(r.u16or0(19), 4 * 100 + 32 + 1 + 2);  // fits the 16-bit field
    EXPECT_EQ(r.u32or0(32), 0u);
    EXPECT_EQ(r.u8or0(21), 0xF8);
    EXPECT_EQ(r.u32or0(44), 0u);
    EXPECT_EQ(r.u8or0(89), 0);  // the rest is zero

    device->Flags = 1;  // removable
    BuildBootRecord(*device, record, 70000, 2, 600, 9, 0, 1, ftFat32);
    EXPECT_EQ(r.u16or0(22), 0);
    EXPECT_EQ(r.u32or0(36), 600u);
    EXPECT_EQ(r.u16or0(19), 0);
    EXPECT_EQ(r.u32or0(32), 70000u + 1 + 1200);
    EXPECT_EQ(r.u8or0(21), 0xF0);
    EXPECT_EQ(r.u32or0(44), 9u);

    // The open estimate of 2^32 - 2 clusters: held at the largest sector number.
    BuildBootRecord(*device, record, 4294967294u, 2, 600, 2, 0, 8, ftFat32);
    EXPECT_EQ(r.u32or0(32), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tarvik::test
