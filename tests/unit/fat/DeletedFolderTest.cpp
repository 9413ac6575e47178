// Deleted folders that go on beyond their first cluster, read over the free clusters that fit
// them; "free clusters only" reading; and the share of a deleted file's clusters still free.
// Crafted floppies: 512-byte clusters of 16 entries, cluster c at sector 33 + c - 2.
#include "FolderBuilder.h"
#include "fat/DisplayName.h"
#include "fat/FatItems.h"
#include "fat/FatMode.h"
#include "fat/FolderContinuation.h"
#include "fat/Recoverable.h"

#include <gtest/gtest.h>

#include <random>

namespace tarvik::test {
namespace {

using fat::ContinuationFit;
using fat::FolderTail;
using fat::kAttrFolder;

std::vector<std::uint8_t> Bytes(const std::vector<Entry>& entries, std::size_t size = 512) {
    std::vector<std::uint8_t> out(size, 0);
    for (std::size_t i = 0; i < entries.size() && (i + 1) * 32 <= size; ++i)
        std::copy(entries[i].begin(), entries[i].end(), out.begin() + static_cast<std::ptrdiff_t>(i * 32));
    return out;
}

// n deleted files named FILEkk.TXT with clusters from `firstCluster` on (one each).
std::vector<Entry> DeletedFiles(int from, int n, std::uint32_t firstCluster) {
    std::vector<Entry> entries;
    for (int k = from; k < from + n; ++k) {
        char name[12];
        std::snprintf(name, sizeof name, "FILE%02d  TXT", k);
        entries.push_back(Deleted(ShortEntry(name, 0x20, firstCluster + static_cast<std::uint32_t>(k - from), 100)));
    }
    return entries;
}

std::vector<std::uint8_t> RandomBytes(std::uint32_t seed, std::size_t size = 512) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

TEST(FolderContinuation, WhatFitsADeletedFolder) {
    const auto run = LongNameRun(u"a long name here", 0x31);
    std::vector<Entry> openRun = DeletedFiles(0, 15, 30);  // a full cluster that ends inside a long name
    openRun.push_back(Deleted(run[0]));
    std::vector<Entry> otherRun = LongNameRun(u"another long one", 0x77);
    for (auto& e : otherRun) e = Deleted(e);
    otherRun.push_back(Deleted(ShortEntry("ANOTHE~1TXT", 0x20, 40, 10)));
    std::vector<Entry> sameRun{Deleted(run[1]), Deleted(ShortEntry("ALONGN~1TXT", 0x20, 41, 10))};
    std::vector<Entry> live = DeletedFiles(0, 3, 30);
    live[1] = ShortEntry("LIVE    TXT", 0x20, 31, 10);
    std::vector<Entry> withEmpty = DeletedFiles(0, 2, 30);
    withEmpty.push_back(Deleted(ShortEntry("EMPTY   TXT", 0x20, 0, 0)));
    const FolderTail none{};
    const FolderTail open = fat::TailAfter(Bytes(openRun), none);
    ASSERT_TRUE(open.OpenLongName);
    EXPECT_EQ(open.OpenLongName->Checksum, 0x31);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        FolderTail tail;
        ContinuationFit fit;
    } cases[] = {
        {"sixteen deleted entries", Bytes(DeletedFiles(0, 16, 30)), none, ContinuationFit::Fits},
        {"three deleted entries, then the end", Bytes(DeletedFiles(0, 3, 30)), none, ContinuationFit::Fits},
        {"a deleted empty file among them", Bytes(withEmpty), none, ContinuationFit::Fits},
        {"the start of a folder", Bytes(DotEntries(7, 2)), none, ContinuationFit::StartsFolder},
        {"zeros", std::vector<std::uint8_t>(512, 0), none, ContinuationFit::NotFolderEntries},
        {"random bytes", RandomBytes(1), none, ContinuationFit::NotFolderEntries},
        {"text", std::vector<std::uint8_t>(512, 'a'), none, ContinuationFit::NotFolderEntries},
        {"a live entry", Bytes(live), none, ContinuationFit::LiveEntry},
        {"another long name where one was open", Bytes(otherRun), open, ContinuationFit::BrokenLongName},
        {"the open long name going on", Bytes(sameRun), open, ContinuationFit::Fits},
        {"another long name after a closed one", Bytes(otherRun), none, ContinuationFit::Fits},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fat::FitsDeletedFolder(c.bytes, c.tail, 2847, 2847), c.fit) << c.what;
    EXPECT_TRUE(fat::TailAfter(Bytes(DeletedFiles(0, 3, 30)), open).Ended);
    EXPECT_FALSE(fat::TailAfter(Bytes(DeletedFiles(0, 16, 30)), open).Ended);
    EXPECT_FALSE(fat::TailAfter(Bytes(DeletedFiles(0, 16, 30)), open).OpenLongName);
}

TEST(FatModes, ChoicesAndTheirModes) {
    EXPECT_EQ(FatModeChoices(2, true),
              (std::vector<std::string>{"no FAT (consecutive)", "FAT 1", "FAT 2", "free clusters only"}));
    EXPECT_EQ(FatModeChoices(1, false), (std::vector<std::string>{"no FAT (consecutive)", "FAT 1"}));
    const struct {
        std::size_t index;
        TFatMode mode;
    } pairs[] = {{0, TFatMode::Consecutive()}, {1, TFatMode::Copy(1)}, {2, TFatMode::Copy(2)}, {3, TFatMode::FreeClusters()}};
    for (const auto& p : pairs) {
        EXPECT_EQ(FatModeOfChoice(p.index, 2, true), p.mode) << p.index;
        EXPECT_EQ(ChoiceOfFatMode(p.mode, 2, true), p.index) << p.index;
    }
    EXPECT_EQ(FatModeOfChoice(3, 2, false), TFatMode::Consecutive());
    EXPECT_EQ(ChoiceOfFatMode(TFatMode::FreeClusters(), 2, false), 0u);
    EXPECT_EQ(ChoiceOfFatMode(TFatMode::Copy(5), 2, true), 0u);
    EXPECT_FALSE(TFatMode::Consecutive().FollowsFatCopy());
    EXPECT_FALSE(TFatMode::FreeClusters().FollowsFatCopy());
    EXPECT_TRUE(TFatMode::Copy(2).FollowsFatCopy());
    EXPECT_EQ(TFatMode::Copy(2).CopyIndex(), 1);
    EXPECT_EQ(TFatMode::Copy(0), TFatMode::Consecutive());
}

// Root: the deleted folder OLD at cluster 2, whose first cluster is full (dots and 14
// deleted files with clusters 40..53). Cluster 3 belongs to a live file, cluster 4 is the
// first cluster of one of OLD's files; what clusters 5 and 6 hold is up to each test.
struct DeletedFolder : FatDriveFixture {
    TFATDirectory* deleted() { return static_cast<TFATDirectory*>(drive->DeletedFolder.get()); }

    void Build(const std::vector<std::uint8_t>& cluster5, const std::vector<std::uint8_t>& cluster6) {
        Make(Floppy());
        PutEntries(*disk, kFloppyRoot, 0,
                   {ShortEntry("LIVE    BIN", 0x20, 3, 512), Deleted(ShortEntry("OLD", kAttrFolder, 2))});
        std::vector<Entry> first = DotEntries(2, 0);
        for (const Entry& e : DeletedFiles(0, 13, 40)) first.push_back(e);
        first.push_back(Deleted(ShortEntry("DATA    BIN", 0x20, 4, 512)));
        PutEntries(*disk, FloppyCluster(2), 0, first);
        disk->sector(FloppyCluster(3)) = Bytes(DeletedFiles(60, 16, 70));  // looks like a folder, but in use
        disk->sector(FloppyCluster(4)) = Bytes(DeletedFiles(80, 16, 90));  // looks like one, but OLD's file
        disk->sector(FloppyCluster(5)) = cluster5;
        disk->sector(FloppyCluster(6)) = cluster6;
        SetEntry(3, 0xFFF);
        ASSERT_TRUE(drive->Open(true));
    }

    std::vector<std::string> OldNames() {
        deleted()->ReadChildren(true, true);
        auto* old = dynamic_cast<TFATDirectory*>(deleted()->Children->at(0).get());
        EXPECT_NE(old, nullptr);
        if (!old) return {};
        old->ReadChildren(true, true);
        std::vector<std::string> names;
        for (const auto& child : *old->Children) {
            if (auto* f = dynamic_cast<TFATFile*>(child.get())) names.push_back(DisplayName(*f));
            if (auto* d = dynamic_cast<TFATDirectory*>(child.get())) names.push_back(DisplayName(*d) + "/");
        }
        return names;
    }
};

TEST_F(DeletedFolder, GoesOnInTheFreeClusterThatFitsPastTakenAndClaimedOnes) {
    Build(RandomBytes(5), Bytes(DeletedFiles(20, 3, 60)));
    const auto names = OldNames();
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[13], "_ATA.BIN");
    EXPECT_EQ(names[14], "_ILE20.TXT");
    EXPECT_EQ(names[16], "_ILE22.TXT");
    EXPECT_EQ(*drive->DeletedFolderRoute(2), (std::vector<std::uint32_t>{2, 6}));
}

TEST_F(DeletedFolder, OffItReadsOnlyTheFirstClusterThroughTheFatAndConsecutiveClustersWithout) {
    Build(RandomBytes(5), Bytes(DeletedFiles(20, 3, 60)));
    drive->SearchFolderContinuation = false;
    drive->FatMode = TFatMode::Copy(1);
    // Its freed FAT entry links nowhere: the folder ends, and neither the boot sector nor the
    // FAT are read as its entries.
    EXPECT_EQ(OldNames().size(), 14u);
    EXPECT_EQ(*drive->DeletedFolderRoute(2), (std::vector<std::uint32_t>{2}));
    // Without a FAT, the clusters after it follow as for any folder: the live file's cluster 3
    // holds sixteen more entries, and cluster 4 another sixteen (the random cluster 5 ends it).
    drive->FatMode = TFatMode::Consecutive();
    EXPECT_EQ(drive->DeletedFolderRoute(2), nullptr);
    deleted()->ForgetChildren();
    EXPECT_GE(OldNames().size(), 14u + 32u);
}

TEST_F(DeletedFolder, RandomDataOrAnotherFoldersEntriesAddNothing) {
    std::vector<Entry> liveFolder = DeletedFiles(20, 3, 60);
    liveFolder[0] = ShortEntry("ALIVE   TXT", 0x20, 60, 100);
    std::vector<Entry> otherParent = DeletedFiles(20, 3, 60);
    otherParent[1] = Deleted(ShortEntry("SUB", kAttrFolder, 7));
    const struct {
        const char* what;
        std::vector<std::uint8_t> five, six;
    } cases[] = {
        {"random bytes", RandomBytes(5), RandomBytes(6)},
        {"a live folder's entries", RandomBytes(5), Bytes(liveFolder)},
        {"the start of another folder", Bytes(DotEntries(5, 0)), std::vector<std::uint8_t>(512, 0)},
        {"a subfolder of another folder", RandomBytes(5), Bytes(otherParent)},
    };
    for (const auto& c : cases) {
        Build(c.five, c.six);
        PutEntries(*disk, FloppyCluster(7), 0, DotEntries(7, 9));  // SUB's ".." names cluster 9
        Forget();
        EXPECT_EQ(OldNames().size(), 14u) << c.what;
        EXPECT_EQ(*drive->DeletedFolderRoute(2), (std::vector<std::uint32_t>{2})) << c.what;
    }
}

TEST_F(DeletedFolder, ASearchThroughRandomFreeClustersStopsAfterItsWindow) {
    Build(RandomBytes(5), RandomBytes(6));
    for (std::uint32_t c = 7; c < 2800; ++c) disk->sector(FloppyCluster(c)) = RandomBytes(c);
    Forget();
    faulty->clearLog();
    EXPECT_EQ(OldNames().size(), 14u);
    std::size_t clusterReads = 0;
    for (const auto& read : faulty->reads)
        if (read.offset >= std::uint64_t(FloppyCluster(5)) * 512) ++clusterReads;
    EXPECT_LE(clusterReads, std::size_t(TFATdrive::kContinuationWindow) + 4);
}

TEST_F(DeletedFolder, FreeClustersOnlyReadingSkipsTakenClustersAndRatesTheFile) {
    Make(Floppy());
    for (std::uint32_t c = 10; c < 16; ++c) Number(FloppyCluster(c));
    SetEntry(11, 0xFFF);  // 11 and 13 belong to live files
    SetEntry(13, 0xFFF);
    ASSERT_TRUE(drive->Open(true));
    TChainPosition p;
    std::vector<std::uint8_t> out(1536);
    std::uint32_t got = 0;
    drive->InitChain(10, 1536, p);
    ASSERT_TRUE(drive->ReadChain(p, 1536, got, TFatMode::FreeClusters(), out));
    ASSERT_EQ(got, 1536u);
    EXPECT_EQ(NumberIn(out, 0), FloppyCluster(10));
    EXPECT_EQ(NumberIn(out, 512), FloppyCluster(12));
    EXPECT_EQ(NumberIn(out, 1024), FloppyCluster(14));
    ASSERT_TRUE(drive->SeekChain(p, 1100, TFatMode::FreeClusters()));
    ASSERT_TRUE(drive->ReadChain(p, 4, got, TFatMode::FreeClusters(), out));
    EXPECT_EQ(p.CurrentCluster, 14u);

    TFATFile file;
    file.Drive = drive.get();
    file.FirstCluster = 10;
    const struct {
        std::uint32_t first, size;
        TFatMode mode;
        std::uint8_t share;
    } cases[] = {
        {10, 1536, TFatMode::Consecutive(), 66},  // 10 and 12 free, 11 taken
        {10, 2048, TFatMode::Consecutive(), 50},  // 10, 12 of 10..13
        {10, 2048, TFatMode::FreeClusters(), 100},
        {11, 1024, TFatMode::FreeClusters(), 50},  // the first cluster itself is taken
        {10, 1024, TFatMode::Copy(1), 50},      // FAT copy 1 ends after the freed first cluster
        {10, 0, TFatMode::Consecutive(), 100},
        {0, 100, TFatMode::Consecutive(), 0},
        {2847, 2048, TFatMode::Consecutive(), 50},  // runs off the volume after two clusters
    };
    for (const auto& c : cases) {
        file.FirstCluster = c.first;
        file.Size = c.size;
        EXPECT_EQ(RecoverableShare(*drive, file, c.mode), c.share) << c.first << " " << c.size << " " << int(c.mode.kind);
    }
}

}  // namespace
}  // namespace tarvik::test
