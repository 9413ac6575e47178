// The lost-data search on a crafted floppy (FAT12, one sector per cluster, clusters 2..2848,
// root folder in sectors 19..32): what it reports, what it leaves out, the cases that merge
// or remove finds, the guards against loops and ranges off the volume, and Cancel.
#include "FolderBuilder.h"
#include "TestEngine.h"
#include "fat/FatItems.h"
#include "ports/LostDataDialog.h"
#include "ports/Progress.h"
#include "ports/ScopedPort.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using fat::kAttrFolder;

constexpr std::uint32_t kLastCluster = 2848;

// Plausible 8.3 file entries naming clusters from firstCluster on.
std::vector<Entry> Files(std::uint32_t count, std::uint32_t firstCluster) {
    std::vector<Entry> e;
    for (std::uint32_t i = 0; i < count; ++i)
        e.push_back(ShortEntry("F" + std::to_string(100 + i) + "    DAT", 0x20, firstCluster + i, 700));
    return e;
}

// A clock that stands still at 0 makes every refresh due: each step can be seen, and Cancel
// acts at the next cluster. Cancels after cancelAfter refreshes.
struct CountingProgress : Progress {
    inline static const platform::ManualClock still{0};
    CountingProgress() : Progress(still) {}
    int refreshes = 0;
    int cancelAfter = -1;
    std::vector<std::string> lines;
    void PumpMessages() override {
        lines.push_back(Line(0));
        if (++refreshes == cancelAfter) Cancel();
    }
};

struct LostSearch : FatDriveFixture {
    CountingProgress progress;

    void SetUp() override {
        Make(Floppy());
        ASSERT_TRUE(drive->Open(true));
    }
    void Jpeg(std::uint32_t cluster) {
        auto& s = disk->sector(drive->ClusterToSector(cluster));
        s[0] = 0xFF, s[1] = 0xD8, s[2] = 0xFF, s[3] = 0xE0;
    }
    // An MPEG-1 layer III frame of 417 bytes at 0 and the next one's header at 417.
    void Mp3(std::uint32_t cluster) {
        auto& s = disk->sector(FloppyCluster(cluster));
        for (std::size_t at : {std::size_t(0), std::size_t(417)}) s[at] = 0xFF, s[at + 1] = 0xFB, s[at + 2] = 0x90, s[at + 3] = 0x00;
    }
    // A folder at cluster c (".", "..", then entries), its parent the root.
    void Folder(std::uint32_t c, const std::vector<Entry>& entries) {
        auto all = DotEntries(c, 0);
        all.insert(all.end(), entries.begin(), entries.end());
        PutEntries(*disk, drive->ClusterToSector(c), 0, all);
    }
    LostSearchReport Search(std::uint32_t first = 2, std::uint32_t last = kLastCluster, bool files = true) {
        const TFatMode mode = drive->FatMode;
        Forget();
        drive->FatMode = mode;
        LostSearchSettings s;
        s.First = first;
        s.Last = last;
        s.FindLostFiles = files;
        return drive->SearchLostData(s, progress);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : *drive->LostFolder->Children) {
            if (auto* f = dynamic_cast<TFATFile*>(item.get())) names.push_back(f->Name);
            if (auto* d = dynamic_cast<TFATDirectory*>(item.get())) names.push_back(d->Name + "/");
        }
        return names;
    }
    using Names_ = std::vector<std::string>;
};

TEST_F(LostSearch, DefaultRangeAndARangeOfOneCluster) {
    Jpeg(100);
    Jpeg(200);
    auto r = Search();
    EXPECT_EQ(r.First, 2u);
    EXPECT_EQ(r.Last, kLastCluster);
    EXPECT_EQ(Names(), (Names_{"cluster 100.JPG", "cluster 200.JPG"}));
    r = Search(200, 200);
    EXPECT_EQ(Names(), (Names_{"cluster 200.JPG"}));
    EXPECT_EQ(progress.Maximum, 1u);
}

TEST_F(LostSearch, LostFilesHaveTheDefaultSizeAndTheLostFlag) {
    Jpeg(100);
    Jpeg(kLastCluster - 10);
    Search();
    ASSERT_EQ(drive->LostFolder->Children->size(), 2u);
    auto* file = dynamic_cast<TFATFile*>(drive->LostFolder->Children->front().get());
    ASSERT_TRUE(file);
    // The default size, but never past the next find nor past the volume's last cluster.
    EXPECT_EQ(file->Size, (kLastCluster - 10 - 100) * 512u);
    EXPECT_EQ(dynamic_cast<TFATFile*>(drive->LostFolder->Children->back().get())->Size, 11 * 512u);
    EXPECT_EQ(file->Attributes, 0x20);
    EXPECT_EQ(file->ItemFlags, kItemLost);
    EXPECT_EQ(file->FirstCluster, 100u);
    EXPECT_EQ(file->Parent, drive->LostFolder.get());
}

TEST_F(LostSearch, FoldersRootsAndEmptyFolders) {
    Folder(300, Files(2, 400));
    // Only deleted entries after the dots: an empty folder, not reported.
    Folder(310, {Deleted(ShortEntry("GONE    TXT", 0x20, 401, 5))});
    // 16 plausible entries, one of them a volume label, no dots: a root folder.
    auto root = Files(16, 500);
    root[3] = ShortEntry("OLDLABEL   ", 0x08, 0);
    PutEntries(*disk, FloppyCluster(320), 0, root);
    const auto r = Search();
    EXPECT_EQ(Names(), (Names_{"cluster 300/", "cluster 320 (root)/"}));
    EXPECT_EQ(r.Folders, 2u);
    auto* found = dynamic_cast<TFATDirectory*>((*drive->LostFolder->Children)[1].get());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->LostRoot);
    EXPECT_EQ(found->ItemFlags, kItemLost);
    EXPECT_EQ(found->FirstCluster, 320u);
    // Browsed like any folder.
    found->ReadChildren(false, false);
    EXPECT_EQ(found->Children->size(), 15u);
}

TEST_F(LostSearch, RootAreaSectorsUpToTheFirstDataSector) {
    // The live root is empty; its second sector and the first data sector hold old entries.
    PutEntries(*disk, kFloppyRoot + 1, 0, Files(16, 600));
    PutEntries(*disk, 33, 0, Files(16, 700));
    Search(2, 1, false);
    EXPECT_EQ(Names(), (Names_{"sector 20 (root)/", "sector 33 (root)/"}));
    auto* found = dynamic_cast<TFATDirectory*>(drive->LostFolder->Children->front().get());
    EXPECT_EQ(found->FirstCluster, 0u);
    EXPECT_EQ(found->FirstSector, 20u);
}

TEST_F(LostSearch, TheLiveRootIsNotFoundAgainInTheRootArea) {
    PutEntries(*disk, kFloppyRoot, 0, Files(16, 600));
    PutEntries(*disk, kFloppyRoot + 1, 0, Files(16, 620));
    Search(2, 1, false);
    EXPECT_EQ(Names(), Names_{});
}

TEST_F(LostSearch, StreamHitsMergeSignatureHitsDoNot) {
    Mp3(100);
    Mp3(101);
    Mp3(102);
    Jpeg(200);
    Jpeg(201);
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 100.MP3", "cluster 200.JPG", "cluster 201.JPG"}));
}

TEST_F(LostSearch, AFileFoundEarlierIsRemovedWhenALaterFolderListsIt) {
    Jpeg(500);
    Folder(600, {ShortEntry("PHOTO   JPG", 0x20, 500, 3000)});
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 600/"}));
}

TEST_F(LostSearch, WithoutFindLostFilesOnlyFolders) {
    Jpeg(100);
    Folder(300, Files(1, 400));
    Search(2, kLastCluster, false);
    EXPECT_EQ(Names(), (Names_{"cluster 300/"}));
}

TEST_F(LostSearch, BadClustersAreSteppedOverWhenAsked) {
    Jpeg(100);
    SetEntry(100, 0xFF7);
    drive->SkipBadClusters = true;
    Search();
    EXPECT_EQ(Names(), Names_{});
    drive->SkipBadClusters = false;
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 100.JPG"}));
}

TEST_F(LostSearch, LiveFilesBeyondTheirFirstClusterAreMarkedOnlyThroughAFat) {
    PutEntries(*disk, kFloppyRoot, 0, {ShortEntry("LIVE    BIN", 0x20, 300, 1536)});
    SetEntry(300, 301);
    SetEntry(301, 302);
    SetEntry(302, 0xFFF);
    Jpeg(301);  // a JPEG signature inside the live file
    drive->FatMode = TFatMode::Copy(1);
    Search();
    EXPECT_EQ(Names(), Names_{});
    drive->FatMode = TFatMode::Consecutive();
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 301.JPG"}));
}

TEST_F(LostSearch, LoopsEnd) {
    // A live file whose chain goes round, and two lost folders that name each other.
    PutEntries(*disk, kFloppyRoot, 0, {ShortEntry("LOOP    BIN", 0x20, 300, 99999)});
    SetEntry(300, 301);
    SetEntry(301, 300);
    Folder(700, {ShortEntry("B          ", kAttrFolder, 701)});
    Folder(701, {ShortEntry("A          ", kAttrFolder, 700)});
    drive->FatMode = TFatMode::Copy(1);
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 700/"}));
}

TEST_F(LostSearch, AFolderFoundBeforeItsParentIsListedOnlyInIt) {
    Folder(800, Files(1, 400));
    Folder(900, {ShortEntry("CHILD      ", kAttrFolder, 800)});
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 900/"}));
    // A deleted entry does not show the folder in its parent: it stays in Lost.
    Folder(900, {Deleted(ShortEntry("CHILD      ", kAttrFolder, 800)), ShortEntry("X       TXT", 0x20, 401, 3)});
    Search();
    EXPECT_EQ(Names(), (Names_{"cluster 800/", "cluster 900/"}));
}

// Ignore passes over an unreadable cluster; Abort ends the search there with what it found,
// asked once, not once for every cluster after it.
TEST_F(LostSearch, AnUnreadableClusterIsPassedOnIgnoreAndEndsTheSearchOnAbort) {
    Jpeg(100);
    Jpeg(105);
    Jpeg(103);
    faulty->failSectors(FloppyCluster(103), 1);
    faulty->failSectors(FloppyCluster(200), 1);
    scope.prompt = ScriptedPrompt(std::deque<ReadErrorAnswer>(20, ReadErrorAnswer::Ignore));
    LostSearchReport r = Search();
    EXPECT_EQ(Names(), (Names_{"cluster 100.JPG", "cluster 105.JPG"}));
    EXPECT_FALSE(r.ReadAborted);
    EXPECT_FALSE(r.Cancelled);

    scope.prompt = ScriptedPrompt({ReadErrorAnswer::Abort});
    r = Search();
    EXPECT_EQ(Names(), (Names_{"cluster 100.JPG"}));
    EXPECT_TRUE(r.ReadAborted);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(scope.prompt.questions.size(), 1u);
}

TEST_F(LostSearch, RangesOffTheVolumeAreCut) {
    Jpeg(kLastCluster);
    auto r = Search(0, UINT32_MAX);
    EXPECT_EQ(r.First, 2u);
    EXPECT_EQ(r.Last, kLastCluster);
    EXPECT_EQ(Names(), (Names_{"cluster 2848.JPG"}));
    r = Search(500, 400);  // a start past the end covers nothing
    EXPECT_GT(r.First, r.Last);
    EXPECT_EQ(Names(), Names_{});
}

TEST_F(LostSearch, ProgressTextsAndCancelKeepWhatWasFound) {
    Jpeg(100);
    const auto r = Search();
    EXPECT_EQ(progress.Caption(), "Find lost data - Please wait...");
    EXPECT_FALSE(progress.Visible());
    EXPECT_EQ(progress.Line(2), "Lost files found: 1");
    EXPECT_FALSE(r.Cancelled);
    progress.refreshes = 0;
    progress.cancelAfter = 150;
    const auto cancelled = Search();
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(Names(), (Names_{"cluster 100.JPG"}));
    EXPECT_LT(progress.refreshes, 160);
}

// Reads the volume as a source that takes one thread only: the pass reads every window itself.
class OneThreadSource : public SectorSource {
public:
    explicit OneThreadSource(std::shared_ptr<SectorSource> inner) : inner_(std::move(inner)) {}
    platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    std::uint64_t size() const override { return inner_->size(); }
    std::uint32_t sectorSize() const override { return inner_->sectorSize(); }
    std::string name() const override { return inner_->name(); }
    std::string LinuxSource() const override { return inner_->LinuxSource(); }
    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                     std::span<std::uint8_t> Buffer) override {
        return inner_->ReadSectors(Sector, Count, Ask, Buffer);
    }

private:
    std::shared_ptr<SectorSource> inner_;
};

// A FAT16 volume of 40,000 clusters of 512 bytes is twenty windows of 2,048 clusters: finds on
// both sides of a window's edge, in the last cluster, in windows read ahead of a folder walk,
// and after windows that hold only a live file's clusters, alike whether workers read the
// windows ahead or the pass reads them itself.
TEST_F(LostSearch, ManyWindowsGiveTheSameFindsWithAndWithoutWorkers) {
    BootParams p;
    p.fatSize = 160;
    p.totalSectors = 1 + 2 * 160 + 32 + 40000;
    Make(p);
    ASSERT_TRUE(drive->Open(true));
    ASSERT_EQ(drive->Layout.FatType, fat::ftFat16);
    // A live file over clusters 5000..12000: windows 2 to 5 hold nothing else.
    PutEntries(*disk, drive->Layout.RootSector, 0, {ShortEntry("LIVE    BIN", 0x20, 5000, 7001 * 512)});
    for (std::uint32_t c = 5000; c < 12000; ++c) SetEntry(c, c + 1);
    SetEntry(12000, 0xFFFF);
    for (std::uint32_t c : {2049u, 2050u, 6000u, 25000u, 30000u, 31000u, 40001u}) Jpeg(c);
    Folder(20000, {ShortEntry("INSIDE  JPG", 0x20, 25000, 512)});
    Folder(35000, {ShortEntry("EARLIER JPG", 0x20, 31000, 512)});
    drive->FatMode = TFatMode::Copy(1);
    const Names_ expected{"cluster 2049.JPG", "cluster 2050.JPG", "cluster 20000/", "cluster 30000.JPG",
                          "cluster 35000/", "cluster 40001.JPG"};
    ASSERT_TRUE(device->ReadsFromAnyThread());
    const auto withWorkers = Search(2, UINT32_MAX);
    EXPECT_EQ(Names(), expected);
    device->SetSource(std::make_shared<OneThreadSource>(NtPhysicalSource(faulty)));
    ASSERT_FALSE(device->ReadsFromAnyThread());
    const auto alone = Search(2, UINT32_MAX);
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(alone.Files, withWorkers.Files);
}

// The browser's command: the range comes from the dialog, the options from the browser.
struct FixedRange : LostDataDialog {
    bool confirm = true;
    ClusterRange asked;
    std::uint32_t start = 2, end = 0;
    bool files = true;
    int enabledChanges = 0;
    bool ChooseClusterRange(ClusterRange& Range) override {
        asked = Range;
        if (!confirm) return false;
        Range.StartCluster = start;
        Range.EndCluster = end;
        return true;
    }
    LostFileSettings FileSettings() const override { return {files, 1000, false}; }
    void SetBrowserEnabled(bool) override { ++enabledChanges; }
};

TEST_F(LostSearch, FindLostDataAsksForTheRange) {
    Jpeg(100);
    Jpeg(200);
    FixedRange dialog;
    dialog.start = 150;
    dialog.end = 250;
    const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &dialog);
    drive->FindLostData(progress);
    EXPECT_EQ(dialog.asked.MaxCluster, 2847u);
    EXPECT_EQ(dialog.asked.StartCluster, 2u);
    EXPECT_EQ(dialog.asked.EndCluster, 2848u);
    EXPECT_EQ(dialog.asked.BytesPerCluster, 512u);
    EXPECT_EQ(dialog.enabledChanges, 2);
    EXPECT_EQ(Names(), (Names_{"cluster 200.JPG"}));
    EXPECT_EQ(dynamic_cast<TFATFile*>(drive->LostFolder->Children->front().get())->Size, 1000u);
    dialog.confirm = false;  // cancelled: the Lost folder keeps the last finds
    drive->FindLostData(progress);
    EXPECT_EQ(Names(), (Names_{"cluster 200.JPG"}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // A read error answered Abort ends the search with one notice that says so.
    dialog.confirm = true;
    faulty->failSectors(FloppyCluster(220), 1);
    scope.prompt = ScriptedPrompt({ReadErrorAnswer::Abort});
    drive->FindLostData(progress);
    EXPECT_EQ(Names(), (Names_{"cluster 200.JPG"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("ended at a read error"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::test
