// The lost-drive search on an in-memory disk: boot sectors where no listed drive starts become
// lost drives, once; the analyser's rebuilt drives count with them; the range, a read error's
// answers, Cancel, the cache switch and the progress texts.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "FatTestSupport.h"
#include "devices/Device.h"
#include "devices/DriveList.h"
#include "fat/FatAnalyser.h"
#include "fat/FatDrive.h"
#include "fat/SectorTests.h"
#include "ports/Progress.h"
#include "util/PartitionTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tarvik {
namespace {

using test::BootParams;

// The analyser's part scripted: at chosen sectors it "rebuilds" a drive that starts at a
// given sector, and a hook runs before each sector (to cancel, to move the clock).
class ScriptedAnalyser : public TLostDriveAnalyser {
public:
    void BeginScan(TDevice&, TDriveList& drives) override {
        drives_ = &drives;
        ++begun;
    }
    bool IsBootSector(std::span<const std::uint8_t> sector) const override { return fat::IsBootSector(sector); }
    std::uint32_t BackupBootSectorDistance(TDevice& device, std::uint32_t sector,
                                           std::span<const std::uint8_t> buffer) override {
        return fat_.BackupBootSectorDistance(device, sector, buffer);
    }
    bool AnalyseSector(TDevice& device, std::uint32_t sector, std::span<const std::uint8_t>) override {
        analysed.push_back(sector);
        if (onSector) onSector(sector);
        const auto it = rebuildAt.find(sector);
        if (it == rebuildAt.end()) return false;
        auto drive = FatDriveClass()();
        drive->Device = &device;
        drive->DriveFlags = kDriveLost | kDriveWithoutBootSector;
        drive->StartSector = drive->BootSector = it->second;
        drive->Name = "DRIVE (without BootSec)";
        drives_->Add(std::move(drive));
        return true;
    }
    TSectorVerdict JudgeSector(std::span<const std::uint8_t> sector) const override {
        TSectorVerdict verdict;
        verdict.BootSector = fat::IsBootSector(sector);
        return verdict;
    }
    bool AnalyseJudgedSector(TDevice& device, std::uint32_t sector, std::span<const std::uint8_t> buffer,
                             const TSectorVerdict&) override {
        return AnalyseSector(device, sector, buffer);
    }
    void EndScan() override { ++ended; }

    std::map<std::uint32_t, std::uint32_t> rebuildAt;  // sector seen -> start of the rebuilt drive
    std::function<void(std::uint32_t)> onSector;
    std::vector<std::uint32_t> analysed;
    int begun = 0, ended = 0;

private:
    TDriveList* drives_ = nullptr;
    TFATAnalyser fat_;
};

struct LostDriveSearchTest : ::testing::Test {
    test::DiskScope scope;
    test::RecordingLog log;
    test::RecordingDialogs dialogs;
    std::shared_ptr<test::SparseSource> disk = std::make_shared<test::SparseSource>(std::uint64_t(200'000) * 512);
    std::shared_ptr<test::FaultySource> faulty = std::make_shared<test::FaultySource>(disk);
    TDevice device{tarvik::test::Engine(), faulty};  // a disk read by the NT physical path, which asks about failed reads
    TDriveList drives{FatDriveClass()};
    ScriptedAnalyser analyser;
    Progress progress{scope.clock};

    LostDriveSearchTest() {
        test::SetUpTestDisk(device, 200'000);
    }
    void Volume(std::uint32_t at, const std::string& label, bool fat32 = false) {
        BootParams p;
        p.label = label;
        if (fat32) {
            p.fat32 = true;
            p.rootEntries = 0;
            p.sectorsPerCluster = 1;
            p.reserved = 32;
            p.fatSize = 600;
            p.totalSectors = 70'000;
        } else {
            p.rootEntries = 224;
            p.fatSize = 9;
            p.totalSectors = 2880;
        }
        disk->sector(at) = test::MakeBootSector(p);
    }
    void Entry(int index, std::uint8_t type, std::uint32_t start, std::uint32_t sectors) {
        const std::uint64_t at = kPartitionTableOffset + std::uint64_t(index) * kPartitionEntryBytes;
        disk->put(at + 4, type, 1);
        disk->put(at + 8, start, 4);
        disk->put(at + 12, sectors, 4);
        disk->put(510, 0xAA55, 2);
    }
    TLostDriveSearchResult Search(std::uint32_t first, std::uint32_t last) {
        return device.FindLostDrives(first, last, drives, analyser, progress);
    }
    std::vector<std::uint32_t> LostStarts() const {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < drives.Count(); ++i)
            if (drives.Items(i)->DriveFlags & kDriveLost) out.push_back(drives.Items(i)->StartSector);
        return out;
    }
};

TEST_F(LostDriveSearchTest, AListedVolumeAndThePartitionTableAreNoLostDrives) {
    Entry(0, 0x01, 63, 2880);
    Volume(63, "LISTED     ");
    drives.DetectDrives(device);
    ASSERT_EQ(drives.Count(), 1);
    const auto result = Search(0, 100'000);
    EXPECT_EQ(result.Found, 0u);
    EXPECT_EQ(result.End, TLostDriveSearchEnd::Completed);
    EXPECT_EQ(result.SectorsExamined, 100'001u);
    EXPECT_EQ(drives.Count(), 1);
    EXPECT_EQ(analyser.begun, 1);
    EXPECT_EQ(analyser.ended, 1);
    EXPECT_EQ(analyser.analysed.front(), 0u);
    EXPECT_EQ(analyser.analysed.back(), 100'000u);
}

TEST_F(LostDriveSearchTest, ADeletedPartitionsBootSectorIsFoundOnce) {
    Volume(2048, "GONE       ");
    const auto first = Search(0, 100'000);
    EXPECT_EQ(first.Found, 1u);
    ASSERT_EQ(drives.Count(), 1);
    const TCustomDrive& lost = *drives.Items(0);
    EXPECT_EQ(lost.DriveFlags, kDriveLost);
    EXPECT_EQ(lost.StartSector, 2048u);
    EXPECT_EQ(lost.BootSector, 2048u);
    EXPECT_EQ(lost.SectorCount, 0u);
    EXPECT_EQ(lost.Name, std::string("GONE       ") + " (lost)");
    EXPECT_TRUE(dynamic_cast<const TFATdrive&>(lost).Readable());
    EXPECT_TRUE(dialogs.boxes.empty());  // opened quietly

    const auto again = Search(0, 100'000);
    EXPECT_EQ(again.Found, 0u);
    EXPECT_EQ(drives.Count(), 1);
}

TEST_F(LostDriveSearchTest, AFat32BackupBootSectorOpensItsVolumeOrNamesItsDrive) {
    // A FAT32 volume as mkfs.fat lays it out: 32 reserved sectors, the backup boot sector at
    // its sector 6, the FAT from its sector 32 with the media entry.
    const auto fat32At = [&](std::uint32_t start, bool primary, bool backup) {
        Volume(start, "THIRTYTWO  ", true);
        disk->put(std::uint64_t(start) * 512 + 50, 6, 2);
        if (backup) disk->sector(start + 6) = disk->sector(start);
        if (!primary) disk->sector(start) = std::vector<std::uint8_t>(512, 0);
        disk->put(std::uint64_t(start + 32) * 512, 0x0FFFFFF8, 4);
    };
    struct Case {
        const char* what;
        std::uint32_t start;
        bool primary, listed;
        bool lost;                  // one lost drive at start
        std::uint32_t bootSector;   // the lost drive's, relative to start
        bool backupNoted;
    } cases[] = {
        {"entry gone, both copies there: one drive, its backup noted", 4096, true, false, true, 0, true},
        {"entry gone, primary gone: the backup opens the volume at its start", 20096, false, false, true, 6, false},
        {"listed: no lost drive, the backup names the listed drive", 40096, true, true, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drives.Clear();
        fat32At(c.start, c.primary, true);
        if (c.listed) {
            Entry(0, 0x0C, c.start, 70'000);
            drives.DetectDrives(device);
            ASSERT_EQ(drives.Count(), 1);
        }
        const auto result = Search(c.start - 4096, c.start + 5000);
        EXPECT_EQ(LostStarts(), c.lost ? std::vector<std::uint32_t>{c.start} : std::vector<std::uint32_t>{});
        EXPECT_EQ(result.Found, c.lost ? 1u : 0u);
        ASSERT_EQ(result.Backups.size(), c.backupNoted ? 1u : 0u);
        if (c.backupNoted) {
            const TBackupBootSector& b = result.Backups.front();
            EXPECT_EQ(b.Sector, c.start + 6);
            EXPECT_EQ(b.VolumeStart, c.start);
            EXPECT_EQ(b.Drive, 0);
            EXPECT_EQ(BackupBootSectorText(b), "backup boot sector of drive 0");
        }
        const auto& drive = dynamic_cast<const TFATdrive&>(*drives.Items(0));
        EXPECT_EQ(drive.StartSector, c.start);
        EXPECT_TRUE(drive.Readable());
        EXPECT_EQ(drive.Layout.FirstDataSector, 32u + 2 * 600);
        if (!c.lost) continue;
        EXPECT_EQ(drive.BootSector, c.start + c.bootSector);
        EXPECT_EQ(drive.Name, "THIRTYTWO   (lost)");
        // A second search adds nothing; the backup names the drive again.
        const auto again = Search(c.start - 4096, c.start + 5000);
        EXPECT_EQ(again.Found, 0u);
        EXPECT_EQ(LostStarts(), std::vector<std::uint32_t>{c.start});
        EXPECT_EQ(again.Backups.size(), 1u);
    }
}

TEST_F(LostDriveSearchTest, ACopyWhoseFatLiesWhereItsOwnVolumeHasItIsAVolumeOfItsOwn) {
    // The backup field says 6, but no FAT starts 6 sectors before where this record's own FAT
    // would: it is the primary boot sector of a volume at 4102 (its FAT at 4134).
    Volume(4102, "THIRTYTWO  ", true);
    disk->put(std::uint64_t(4102) * 512 + 50, 6, 2);
    disk->put(std::uint64_t(4102 + 32) * 512, 0x0FFFFFF8, 4);
    const auto result = Search(0, 10'000);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{4102}));
    EXPECT_TRUE(result.Backups.empty());
    // FAT12/16 boot sectors have no backup field: the bytes at 50 are boot code.
    Volume(8000, "FLOPPY     ");
    disk->put(std::uint64_t(8000) * 512 + 50, 6, 2);
    disk->put(std::uint64_t(8000 - 6 + 1) * 512, 0xFFFFF8, 3);
    Search(7000, 9000);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{4102, 8000}));
}

TEST_F(LostDriveSearchTest, ARebuiltDriveDoesNotHideALaterBootSectorAtItsStart) {
    analyser.rebuildAt = {{300, 5000}};
    Volume(5000, "LATER      ");
    const auto result = Search(0, 6000);
    EXPECT_EQ(result.Found, 2u);
    ASSERT_EQ(drives.Count(), 2);
    EXPECT_EQ(drives.Items(0)->DriveFlags, kDriveLost | kDriveWithoutBootSector);
    EXPECT_EQ(drives.Items(1)->DriveFlags, kDriveLost);
    EXPECT_EQ(drives.Items(1)->StartSector, 5000u);
}

TEST_F(LostDriveSearchTest, TheRangeIsCutToTheDeviceAndAnInvertedOneCoversNothing) {
    struct Case {
        std::uint32_t first, last;
        std::uint32_t examined, firstRead, lastRead;
    };
    const Case cases[] = {
        {10, 5, 0, 0, 0},                       // first above last: nothing is read
        {7, 7, 1, 7, 7},                        // one sector
        {199'990, 4'000'000'000u, 10, 199'990, 199'999},  // past the end: stops at the last sector
        {200'000, 200'005, 0, 0, 0},            // wholly past the end
    };
    for (const Case& c : cases) {
        analyser.analysed.clear();
        const auto result = Search(c.first, c.last);
        EXPECT_EQ(result.SectorsExamined, c.examined) << c.first << ":" << c.last;
        EXPECT_EQ(result.End, TLostDriveSearchEnd::Completed) << c.first;
        ASSERT_EQ(analyser.analysed.size(), c.examined) << c.first;
        if (c.examined == 0) continue;
        EXPECT_EQ(analyser.analysed.front(), c.firstRead);
        EXPECT_EQ(analyser.analysed.back(), c.lastRead);
    }
    EXPECT_TRUE(scope.prompt.questions.empty());
}

TEST_F(LostDriveSearchTest, AbortOnAReadErrorKeepsWhatWasFound) {
    Volume(100, "EARLY      ");
    Volume(900, "LATE       ");
    faulty->failSectors(500, 1);
    const auto result = Search(0, 2000);
    EXPECT_EQ(result.End, TLostDriveSearchEnd::ReadFailed);
    EXPECT_EQ(result.FailedSector, 500u);
    EXPECT_EQ(result.SectorsExamined, 500u);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(scope.prompt.questions.size(), 1u);
    EXPECT_EQ(analyser.ended, 1);
    EXPECT_FALSE(progress.Visible());
}

// Through the cache, the line fill that meets the bad sector fails once (it starts where the
// window read ahead that failed starts); the sectors before it are read one by one, and only
// the bad one asks again.
TEST_F(LostDriveSearchTest, ABadSectorAsksTwiceThroughTheCacheNotOncePerSector) {
    device.ReadAhead = 4096;
    Volume(5000, "BEFORE     ");
    faulty->failSectors(6000, 1);
    const auto result = Search(0, 20'000);
    EXPECT_EQ(result.End, TLostDriveSearchEnd::ReadFailed);
    EXPECT_EQ(result.FailedSector, 6000u);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{5000}));
    ASSERT_EQ(scope.prompt.questions.size(), 2u);
    EXPECT_NE(scope.prompt.questions[0].text.find(" blocks:4096"), std::string::npos);
    EXPECT_NE(scope.prompt.questions[1].text.find("LBA:6000 blocks:1"), std::string::npos);
}

TEST_F(LostDriveSearchTest, IgnoreTakesTheSectorAndGoesOn) {
    Volume(900, "LATE       ");
    faulty->failSectors(500, 1);
    scope.prompt = test::ScriptedPrompt({ReadErrorAnswer::Ignore});
    const auto result = Search(0, 2000);
    EXPECT_EQ(result.End, TLostDriveSearchEnd::Completed);
    EXPECT_EQ(result.SectorsExamined, 2001u);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{900}));
}

TEST_F(LostDriveSearchTest, CancelEndsAfterTheSectorInHand) {
    Volume(100, "EARLY      ");
    analyser.onSector = [&](std::uint32_t sector) {
        if (sector == 150) progress.Cancel();
    };
    Volume(200, "LATE       ");
    const auto result = Search(0, 1000);
    EXPECT_EQ(result.End, TLostDriveSearchEnd::Cancelled);
    EXPECT_EQ(analyser.analysed.back(), 150u);
    EXPECT_EQ(LostStarts(), (std::vector<std::uint32_t>{100}));
}

TEST_F(LostDriveSearchTest, TheCacheServesTheSearchOnlyWhileItRuns) {
    device.ReadAhead = 4096;
    bool activeDuringSearch = false;
    analyser.onSector = [&](std::uint32_t) { activeDuringSearch = device.CacheActive; };
    faulty->clearLog();
    Search(0, 9999);
    EXPECT_TRUE(activeDuringSearch);
    EXPECT_FALSE(device.CacheActive);
    // 10,000 sectors looked at one by one, read in a few large reads: the windows read ahead
    // (1 MiB) or the cache's line fills (2 MiB), never sector by sector.
    std::uint64_t bytes = 0;
    for (const auto& read : faulty->reads) bytes += read.size;
    EXPECT_LT(faulty->reads.size(), 200u);
    EXPECT_GE(bytes, 10000u * 512);
    EXPECT_LE(bytes, 3u * 4096 * 512);
}

TEST_F(LostDriveSearchTest, ProgressTextsCountBootSectorsAndRebuiltDrivesTogether) {
    Volume(100, "EARLY      ");
    analyser.rebuildAt = {{200, 7000}};
    std::vector<std::string> thirdLines;
    analyser.onSector = [&](std::uint32_t sector) {
        if (sector == 300 || sector == 400) scope.clock.advance(501);
        thirdLines.push_back(progress.Line(2));
    };
    const auto result = Search(0, 500);
    EXPECT_EQ(result.Found, 2u);
    EXPECT_EQ(progress.Caption(), "Find logical drives - Please wait...");
    EXPECT_EQ(progress.Maximum, 501u);
    EXPECT_EQ(progress.Position(), 501u);
    EXPECT_EQ(thirdLines.front(), "Lost drives found: 0");
    EXPECT_EQ(thirdLines.back(), "Lost drives found: 2");
    EXPECT_EQ(progress.Line(0).rfind("Physical sector ", 0), 0u);
    EXPECT_NE(progress.Line(0).find(" of 500"), std::string::npos);
}

TEST(LostDrivePreset, SectorHundredThousandOrTheLastSector) {
    EXPECT_EQ(LostDrivePresetLastSector(50'000), 49'999u);
    EXPECT_EQ(LostDrivePresetLastSector(99'999), 99'998u);
    // The last sector of a device of exactly 100,000 sectors is 99,999, not 100,000.
    EXPECT_EQ(LostDrivePresetLastSector(100'000), 99'999u);
    EXPECT_EQ(LostDrivePresetLastSector(100'001), 100'000u);
    EXPECT_EQ(LostDrivePresetLastSector(200'000), 100'000u);
    EXPECT_EQ(LostDrivePresetLastSector(0), 0u);
}

}  // namespace
}  // namespace tarvik
