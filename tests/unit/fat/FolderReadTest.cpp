// Reading folders on a crafted floppy: names, long-name runs and their limits, the Deleted
// tree and its ratings, and folders that never end or contain themselves.
#include "FolderBuilder.h"
#include "fat/DisplayName.h"
#include "fat/FatItems.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvik::test {
namespace {

using fat::kAttrFolder;

std::vector<std::string> NamesOf(TFATDirectory& folder) {
    std::vector<std::string> names;
    if (!folder.Children) return names;
    for (const auto& child : *folder.Children) {
        if (auto* f = dynamic_cast<TFATFile*>(child.get())) names.push_back(DisplayName(*f));
        if (auto* d = dynamic_cast<TFATDirectory*>(child.get())) names.push_back(DisplayName(*d) + "/");
    }
    return names;
}

template <class T>
T* ChildNamed(TFATDirectory& folder, const std::string& display) {
    for (const auto& child : *folder.Children) {
        auto* item = dynamic_cast<T*>(child.get());
        if (item && DisplayName(*item) == display) return item;
    }
    return nullptr;
}

struct FolderRead : FatDriveFixture {
    TFATDirectory* root() { return static_cast<TFATDirectory*>(drive->RootFolder.get()); }
    TFATDirectory* deleted() { return static_cast<TFATDirectory*>(drive->DeletedFolder.get()); }

    // The volume of most tests: see each entry's comment.
    void BuildTree() {
        Make(Floppy());
        std::vector<Entry> rootEntries{ShortEntry("FLOPPY", 0x08, 0), ShortEntry("README  TXT", 0x20, 3, 100)};
        for (const Entry& e : LongNameRun(u"Docs")) rootEntries.push_back(e);
        rootEntries.push_back(ShortEntry("DOCS", kAttrFolder, 2));
        rootEntries.push_back(ShortEntry("NOWHERE", kAttrFolder, 0));  // no cluster: not listed
        rootEntries.push_back(Deleted(ShortEntry("GOO     TXT", 0x20, 10, 5)));   // its cluster is free: good
        rootEntries.push_back(Deleted(ShortEntry("BAD     TXT", 0x20, 11, 5)));   // its cluster is used: poor
        rootEntries.push_back(Deleted(ShortEntry("ZERO    TXT", 0x20, 0, 5)));    // no cluster: poor
        rootEntries.push_back(Deleted(ShortEntry("TRASH", kAttrFolder, 5)));      // starts with . and ..
        rootEntries.push_back(Deleted(ShortEntry("BOGUS", kAttrFolder, 6)));      // does not
        PutEntries(*disk, kFloppyRoot, 0, rootEntries);
        std::vector<Entry> docs = DotEntries(2, 0);
        docs.push_back(ShortEntry("LIVE1   TXT", 0x20, 4, 10));
        docs.push_back(ShortEntry("LIVE2   TXT", 0x20, 0, 0));
        docs.push_back(Deleted(ShortEntry("GONE    TXT", 0x20, 7, 10)));
        docs.push_back(ShortEntry("SUB", kAttrFolder, 8));
        PutEntries(*disk, FloppyCluster(2), 0, docs);
        PutEntries(*disk, FloppyCluster(8), 0, DotEntries(8, 2));
        std::vector<Entry> trash = DotEntries(5, 0);
        trash.push_back(Deleted(ShortEntry("DEEP    TXT", 0x20, 9, 10)));
        trash.push_back(ShortEntry("KEPT    TXT", 0x20, 12, 10));  // only the folder's entry was marked
        PutEntries(*disk, FloppyCluster(5), 0, trash);
        for (std::uint32_t c : {2u, 3u, 4u, 8u}) SetEntry(c, 0xFFF);
        SetEntry(11, 0x12);
        ASSERT_TRUE(drive->Open(true));
    }
};

TEST_F(FolderRead, RootHoldsTheLiveItemsWithoutLabelAndDots) {
    BuildTree();
    root()->ReadChildren(false, false);
    EXPECT_EQ(NamesOf(*root()), (std::vector<std::string>{"README.TXT", "Docs/"}));
    auto* docs = ChildNamed<TFATDirectory>(*root(), "Docs");
    ASSERT_NE(docs, nullptr);
    docs->ReadChildren(false, false);
    EXPECT_EQ(NamesOf(*docs), (std::vector<std::string>{"LIVE1.TXT", "LIVE2.TXT", "SUB/"}));
    EXPECT_TRUE(root()->HasSubfolders(false));
    EXPECT_EQ(docs->GetPath(nullptr), "Root/Docs");
    EXPECT_EQ(ChildNamed<TFATFile>(*root(), "README.TXT")->GetPath(nullptr), "Root");
    EXPECT_EQ(ChildNamed<TFATFile>(*docs, "LIVE1.TXT")->GetPath(nullptr), "Root/Docs");
    EXPECT_EQ(docs->GetPath(root()), "Docs");
}

TEST_F(FolderRead, DeletedTreeListsDeletedFilesAndEveryFolderWithRatings) {
    BuildTree();
    deleted()->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*deleted()),
              (std::vector<std::string>{"Docs/", "_OO.TXT", "_AD.TXT", "_ERO.TXT", "_RASH/"}));
    EXPECT_EQ(ChildNamed<TFATFile>(*deleted(), "_OO.TXT")->Condition, kConditionGood);
    EXPECT_EQ(ChildNamed<TFATFile>(*deleted(), "_AD.TXT")->Condition, kConditionPoor);
    EXPECT_EQ(ChildNamed<TFATFile>(*deleted(), "_ERO.TXT")->Condition, kConditionPoor);
    auto* trash = ChildNamed<TFATDirectory>(*deleted(), "_RASH");
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->ItemFlags, kItemDeleted);
    EXPECT_EQ(trash->Condition, kConditionGood);
    auto* docs = ChildNamed<TFATDirectory>(*deleted(), "Docs");
    docs->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*docs), (std::vector<std::string>{"_ONE.TXT", "SUB/"}));  // not the live files
    trash->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*trash), (std::vector<std::string>{"_EEP.TXT", "KEPT.TXT"}));
    EXPECT_EQ(ChildNamed<TFATFile>(*trash, "KEPT.TXT")->ItemFlags, kItemDeleted);
    EXPECT_EQ(trash->GetPath(nullptr), "Deleted/_RASH");
}

TEST_F(FolderRead, AFolderWithoutDotEntriesStillCountsForTheSubfolderMark) {
    Make(Floppy());
    PutEntries(*disk, kFloppyRoot, 0, {Deleted(ShortEntry("BOGUS", kAttrFolder, 6))});
    ASSERT_TRUE(drive->Open(true));
    EXPECT_TRUE(root()->HasSubfolders(true));  // the plus sign ...
    deleted()->ReadChildren(true, true);
    EXPECT_TRUE(deleted()->Children->empty());  // ... that turns out empty
    EXPECT_FALSE(root()->HasSubfolders(false));
}

TEST_F(FolderRead, LongNameRuns) {
    const std::u16string twenty = u"twenty characters!!!";
    std::u16string name255(255, u'x');
    std::u16string name270(270, u'y');
    struct Case {
        const char* what;
        std::vector<Entry> run;
        std::string expected;
    } cases[] = {
        {"joined", LongNameRun(twenty), "twenty characters!!!"},
        {"checksums differ: the second piece ends the run", LongNameRun(twenty, 0, {0x11, 0x22}), "SHORT.TXT"},
        {"20 pieces, the longest name there is", LongNameRun(name255), std::string(255, 'x')},
        {"21 pieces are more than a name has", LongNameRun(name270), "SHORT.TXT"},
        {"UTF-16 to UTF-8, surrogate pairs too", LongNameRun(u"\u0141\u00f3d\u017a \U0001F600.txt"),
         "\xC5\x81\xC3\xB3" "d\xC5\xBA \xF0\x9F\x98\x80.txt"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Floppy());
        std::vector<Entry> entries = c.run;
        entries.push_back(ShortEntry("SHORT   TXT", 0x20, 0, 0));
        PutEntries(*disk, kFloppyRoot, 0, entries);
        ASSERT_TRUE(drive->Open(true));
        root()->ReadChildren(false, false);
        EXPECT_EQ(NamesOf(*root()), (std::vector<std::string>{c.expected}));
    }
}

TEST_F(FolderRead, DeletedLongNamesAreJoined) {
    Make(Floppy());
    std::vector<Entry> entries;
    for (const Entry& e : LongNameRun(u"a deleted long name.txt")) entries.push_back(Deleted(e));
    entries.push_back(Deleted(ShortEntry("ADELET~1TXT", 0x20, 4, 3)));
    PutEntries(*disk, kFloppyRoot, 0, entries);
    ASSERT_TRUE(drive->Open(true));
    deleted()->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*deleted()), (std::vector<std::string>{"a deleted long name.txt"}));
    root()->ReadChildren(false, false);
    EXPECT_TRUE(root()->Children->empty());
}

TEST_F(FolderRead, EntriesThatCannotBeFilesAreLeftOut) {
    Make(Floppy());  // 2,847 clusters of 512 bytes
    Entry leftover = Deleted(LongNameRun(u"Quarterly results.txt")[0]);
    leftover[11] = 0;  // the piece's attribute byte lost: NUL bytes in its "name", size 0xFFFFFFFF
    Entry oddFolder = Deleted(ShortEntry("ODDDIR", kAttrFolder | 0x40, 5));
    PutEntries(*disk, kFloppyRoot, 0,
               {ShortEntry("DEVICE  BIN", 0x40 | 0x20, 3, 10),          // attribute bits no entry has
                ShortEntry("HIGH    BIN", 0x80, 3, 10),
                ShortEntry("PLAIN   TXT", 0, 3, 10),                    // attribute 0 alone is a file
                ShortEntry("LIVEPASTBIN", 0x20, 5000, 10),              // live: the FAT vouches for it
                leftover,
                oddFolder,                                              // starts with . and .., but 0x40
                Deleted(ShortEntry("PAST    BIN", 0x20, 5000, 10)),     // first cluster off the volume
                Deleted(ShortEntry("HUGE    BIN", 0x20, 0, 0xFFFFFFFF)),  // more than the data area
                Deleted(ShortEntry("TAIL    BIN", 0x20, 2840, 20 * 512)),  // more than is left after 2840
                Deleted(ShortEntry("ZERO    TXT", 0x20, 0, 5))});        // no cluster, a size that fits
    PutEntries(*disk, FloppyCluster(5), 0, DotEntries(5, 0));
    SetEntry(3, 4);  // a link: the FAT is in use and vouches for live entries
    SetEntry(4, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    root()->ReadChildren(false, false);
    EXPECT_EQ(NamesOf(*root()), (std::vector<std::string>{"PLAIN.TXT", "LIVEPAST.BIN"}));
    deleted()->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*deleted()), (std::vector<std::string>{"_ERO.TXT"}));
}

TEST_F(FolderRead, LabelEntriesThatOwnDataAreFiles) {
    Make(Floppy());
    PutEntries(*disk, kFloppyRoot, 0,
               {ShortEntry("FLOPPY", fat::kAttrVolumeLabel, 0),                    // the volume's label
                ShortEntry("SECRET DATA", fat::kAttrVolumeLabel, 3, 700),          // hides two clusters
                ShortEntry("NO SIZE", fat::kAttrVolumeLabel, 6, 0),                // owns no size
                ShortEntry("README  TXT", 0x20, 5, 10),
                Deleted(ShortEntry("OLD DATA", fat::kAttrVolumeLabel | 0x20, 7, 10))});
    SetEntry(3, 4);
    SetEntry(4, 0xFFF);
    SetEntry(5, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    root()->ReadChildren(false, false);
    EXPECT_EQ(NamesOf(*root()), (std::vector<std::string>{"SECRET DATA", "README.TXT"}));
    const auto* secret = ChildNamed<TFATFile>(*root(), "SECRET DATA");
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->ItemFlags, kItemVolumeLabel);
    EXPECT_EQ(secret->FirstCluster, 3u);
    EXPECT_EQ(secret->Size, 700u);
    EXPECT_EQ(ConditionText(secret->ItemFlags, secret->Condition), "label with data");
    EXPECT_EQ(ConditionText(0, 0), "");
    deleted()->ReadChildren(true, true);
    EXPECT_EQ(NamesOf(*deleted()), (std::vector<std::string>{"_LD DATA"}));
    const auto* old = ChildNamed<TFATFile>(*deleted(), "_LD DATA");
    EXPECT_EQ(ConditionText(old->ItemFlags, old->Condition), "good, label with data");
}

TEST_F(FolderRead, AFolderWhoseEntriesNeverEndStops) {
    Make(Floppy());
    PutEntries(*disk, kFloppyRoot, 0, {ShortEntry("LOOP", kAttrFolder, 2)});
    // Cluster 2 links to itself and is full of file entries: no end entry anywhere.
    std::vector<Entry> full;
    for (int i = 0; i < 16; ++i) full.push_back(ShortEntry("F" + std::to_string(i), 0x20, 0, 0));
    PutEntries(*disk, FloppyCluster(2), 0, full);
    SetEntry(2, 2);
    ASSERT_TRUE(drive->Open(true));
    root()->ReadChildren(false, false);
    auto* loop = ChildNamed<TFATDirectory>(*root(), "LOOP");
    ASSERT_NE(loop, nullptr);
    drive->FatMode = TFatMode::Copy(1);
    loop->ReadChildren(false, false);
    ASSERT_NE(loop->Children, nullptr);
    EXPECT_LE(loop->Children->size(), fat::kMaxFolderEntries);
    EXPECT_GE(loop->Children->size(), 16u);
    EXPECT_FALSE(loop->HasSubfolders(false));
}

TEST_F(FolderRead, AFolderTreeThatContainsItselfEnds) {
    Make(Floppy());
    PutEntries(*disk, kFloppyRoot, 0, {ShortEntry("A", kAttrFolder, 2)});
    // A holds B, and B holds A again (cluster 2): the walk must not go round.
    std::vector<Entry> a = DotEntries(2, 0);
    a.push_back(ShortEntry("B", kAttrFolder, 3));
    a.push_back(ShortEntry("SELF", kAttrFolder, 2));
    PutEntries(*disk, FloppyCluster(2), 0, a);
    std::vector<Entry> b = DotEntries(3, 2);
    b.push_back(ShortEntry("BACK", kAttrFolder, 2));
    b.push_back(ShortEntry("FILE    TXT", 0x20, 0, 0));
    PutEntries(*disk, FloppyCluster(3), 0, b);
    SetEntry(2, 0xFFF);
    SetEntry(3, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    int visits = 0;
    std::set<std::string> seen;
    EXPECT_TRUE(root()->ForEach(
        [&](TItem& item) {
            ++visits;
            if (auto* f = dynamic_cast<TFATFile*>(&item)) seen.insert(f->GetPath(nullptr) + "/" + f->Name);
            return true;
        },
        false, true, false));
    EXPECT_EQ(visits, 3);  // A, B, FILE.TXT
    EXPECT_EQ(seen, (std::set<std::string>{"Root/A/B/FILE.TXT"}));
    EXPECT_EQ(root()->Children, nullptr);  // read for the walk only, and freed again
}

TEST_F(FolderRead, ManyEntriesLeadingToTheSameFoldersAreWalkedOnce) {
    // Level k holds two entries that both lead to level k + 1: 2^30 paths, 31 folders.
    constexpr std::uint32_t kLevels = 30;
    Make(Floppy());
    PutEntries(*disk, kFloppyRoot, 0, {ShortEntry("L0", kAttrFolder, 2)});
    for (std::uint32_t k = 0; k < kLevels; ++k) {
        const std::uint32_t here = 2 + k, next = 3 + k;
        std::vector<Entry> level = DotEntries(here, k == 0 ? 0 : here - 1);
        level.push_back(ShortEntry("A" + std::to_string(k), kAttrFolder, next));
        level.push_back(ShortEntry("B" + std::to_string(k), kAttrFolder, next));
        PutEntries(*disk, FloppyCluster(here), 0, level);
        SetEntry(here, 0xFFF);
    }
    PutEntries(*disk, FloppyCluster(2 + kLevels), 0, DotEntries(2 + kLevels, 1 + kLevels));
    SetEntry(2 + kLevels, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    int visits = 0;
    root()->ForEach([&](TItem&) { return ++visits < 100000; }, false, true, false);
    EXPECT_EQ(visits, 1 + 2 * int(kLevels));
}

TEST_F(FolderRead, RandomFoldersAndFatsNeverCrashOrHang) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Make(Floppy());
        std::uint32_t x = seed * 2654435761u;
        const auto next = [&x] {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            return x;
        };
        for (std::uint32_t sector = kFloppyRoot; sector < FloppyCluster(64); ++sector) {
            auto& bytes = disk->sector(sector);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(next());
            // Folder attributes and small clusters now and then, so that folders nest.
            for (std::size_t e = 0; e < 16; ++e) {
                if (next() % 3 == 0) bytes[e * 32 + 11] = kAttrFolder;
                if (next() % 2 == 0) {
                    bytes[e * 32 + 20] = bytes[e * 32 + 21] = 0;
                    bytes[e * 32 + 26] = static_cast<std::uint8_t>(2 + next() % 62);
                    bytes[e * 32 + 27] = 0;
                }
            }
        }
        for (std::uint32_t c = 2; c < 64; ++c) SetEntry(c, next() % 0x1000);
        ASSERT_TRUE(drive->Open(true));
        std::size_t visits = 0;
        for (auto* top : {root(), deleted()})
            top->ForEach([&](TItem&) { return ++visits < 2000000; }, top == deleted(), true, top == deleted());
        EXPECT_LT(visits, 2000000u);
    }
}

TEST_F(FolderRead, RenameLastsInMemoryOnly) {
    BuildTree();
    root()->ReadChildren(false, false);
    auto* readme = ChildNamed<TFATFile>(*root(), "README.TXT");
    const auto before = disk->sector(kFloppyRoot);
    EXPECT_TRUE(readme->SetName("renamed.txt"));
    EXPECT_EQ(readme->Name, "renamed.txt");
    EXPECT_EQ(disk->sector(kFloppyRoot), before);
}

}  // namespace
}  // namespace tarvik::test
