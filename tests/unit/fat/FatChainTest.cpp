// The chain reader and its seek: sizes, positions in the middle of a sector, chains that end
// early, FAT mode 0, read failures.
#include "FatDriveFixture.h"

namespace tarvik {
namespace {

using namespace fat;
using test::BootParams;
using test::Floppy;

struct FatChain : test::FatDriveFixture {
    // A floppy with 4 sectors per cluster, every data sector numbered.
    void SetUpVolume() {
        BootParams p = Floppy();
        p.sectorsPerCluster = 4;
        Make(p);
        ASSERT_TRUE(drive->Open(true));
        for (std::uint32_t s = 33; s < 33 + 4 * 40; ++s) Number(s);
    }
    // The bytes the chain reader must deliver from sector s at in-sector offset o on.
    static std::vector<std::uint8_t> Expected(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pieces) {
        std::vector<std::uint8_t> out;
        for (const auto& [sector, count] : pieces)
            for (std::uint32_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(sector >> (8 * (i % 4))));
        return out;
    }
    std::uint32_t S(std::uint32_t cluster, std::uint32_t k = 0) const { return drive->ClusterToSector(cluster) + k; }
};

TEST_F(FatChain, ReadsTheSizeAndNoMore) {
    SetUpVolume();
    TChainPosition p;
    ASSERT_TRUE(drive->InitChain(5, 1000, p));
    std::vector<std::uint8_t> dest(100000);
    std::uint32_t got = 99;
    EXPECT_TRUE(drive->ReadChain(p, 100000, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(got, 1000u);
    dest.resize(got);
    EXPECT_EQ(dest, Expected({{S(5), 512}, {S(5, 1), 488}}));
    dest.resize(100000);
    EXPECT_TRUE(drive->ReadChain(p, 100000, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(got, 0u);
    p.Position = 1001;
    EXPECT_FALSE(drive->ReadChain(p, 100000, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(got, 0u);
}

TEST_F(FatChain, StartsInTheMiddleOfASector) {
    SetUpVolume();
    TChainPosition p;
    drive->InitChain(5, 5000, p);
    p.Position = 700;
    std::vector<std::uint8_t> dest(400);
    std::uint32_t got = 0;
    ASSERT_TRUE(drive->ReadChain(p, 400, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(got, 400u);
    // 324 bytes from offset 188 of the second sector, then the third.
    auto expected = Expected({{S(5, 1), 512}});
    expected.erase(expected.begin(), expected.begin() + 188);
    const auto third = Expected({{S(5, 2), 76}});
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(p.Position, 1100u);
}

TEST_F(FatChain, FollowsTheFatOrConsecutiveClusters) {
    SetUpVolume();
    SetEntry(5, 9);
    SetEntry(9, 0xFFF);
    Forget();
    std::vector<std::uint8_t> dest(2048 * 2);
    std::uint32_t got = 0;
    TChainPosition p;
    drive->InitChain(5, 4096, p);
    ASSERT_TRUE(drive->ReadChain(p, 4096, got, TFatMode::Copy(1), dest));
    EXPECT_EQ(NumberIn(dest, 2048), S(9));
    EXPECT_EQ(p.CurrentCluster, 9u);
    drive->InitChain(5, 4096, p);
    ASSERT_TRUE(drive->ReadChain(p, 4096, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(NumberIn(dest, 2048), S(6));
}

// A size that claims more than the chain holds: the reader stops after the last real
// cluster, says why, and gives nothing more; it never repeats a cluster.
TEST_F(FatChain, AChainShorterThanItsSizeStopsAtItsEndAndSaysWhy) {
    SetUpVolume();
    const std::uint32_t lastCluster = drive->Layout.ClusterCount + 1;
    for (std::uint32_t k = 0; k < 8; ++k) Number(S(lastCluster - 1) + k);
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // cluster -> FAT entry
        std::uint32_t first;
        std::uint8_t mode;
        std::vector<std::uint32_t> delivered;
        ChainCut cut;
        std::uint32_t loopsTo = 0;
    } cases[] = {
        {"the chain ends", {{5, 6}, {6, 0xFFF}}, 5, 1, {5, 6}, ChainCut::Ended},
        {"a link to a free cluster", {{5, 0}}, 5, 1, {5}, ChainCut::BadLink},
        {"a loop back to the start", {{5, 6}, {6, 9}, {9, 5}}, 5, 1, {5, 6, 9}, ChainCut::Looped, 5},
        {"a loop inside a run", {{5, 6}, {6, 7}, {7, 6}}, 5, 1, {5, 6, 7}, ChainCut::Looped, 6},
        {"consecutively off the volume", {}, lastCluster - 1, 0, {lastCluster - 1, lastCluster}, ChainCut::OffVolume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t n = 2; n < 20; ++n) SetEntry(n, 0);
        for (const auto& [cluster, entry] : c.links) SetEntry(cluster, entry);
        Forget();
        for (std::uint32_t chunk : {3u * 2048, 512u, 700u}) {  // in runs, in sectors, in pieces
            TChainPosition p;
            drive->InitChain(c.first, 40 * 2048, p);
            std::vector<std::uint8_t> all, dest(chunk);
            std::uint32_t got = 0;
            while (drive->ReadChain(p, chunk, got, TFatMode::Copy(c.mode), dest) && got > 0) all.insert(all.end(), dest.begin(), dest.begin() + got);
            ASSERT_EQ(all.size(), c.delivered.size() * 2048) << chunk;
            for (std::size_t i = 0; i < c.delivered.size(); ++i) EXPECT_EQ(NumberIn(all, i * 2048), S(c.delivered[i]));
            EXPECT_EQ(p.Cut, c.cut);
            EXPECT_EQ(p.LoopCluster, c.loopsTo);
            if (c.cut == ChainCut::Looped) {
                EXPECT_EQ(ChainCutReason(p), "its cluster chain loops back to cluster " + std::to_string(c.loopsTo) +
                                                 " after " + std::to_string(all.size()) + " bytes");
            }
            EXPECT_TRUE(p.CutShort());
            EXPECT_TRUE(drive->ReadChain(p, chunk, got, TFatMode::Copy(c.mode), dest));
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST_F(FatChain, LinksToTheFirstAndLastClustersAreFollowed) {
    SetUpVolume();
    const std::uint32_t last = drive->Layout.ClusterCount + 1;
    SetEntry(5, 2);
    SetEntry(2, last);
    SetEntry(last, 0xFFF);
    Number(S(last));
    Forget();
    std::vector<std::uint8_t> dest(3 * 2048);
    std::uint32_t got = 0;
    TChainPosition p;
    drive->InitChain(5, 3 * 2048, p);
    ASSERT_TRUE(drive->ReadChain(p, 3 * 2048, got, TFatMode::Copy(1), dest));
    EXPECT_EQ(NumberIn(dest, 2048), S(2));
    EXPECT_EQ(NumberIn(dest, 4096), S(last));
}

TEST_F(FatChain, FailedReadIsNeitherDeliveredNorCached) {
    SetUpVolume();
    // Fails twice: once in the run the reader asks for first, once when it reads that run
    // again sector by sector to find the sector that failed.
    faulty->failSectors(S(5, 1), 1, 512, 2);
    std::vector<std::uint8_t> dest(1024);
    std::uint32_t got = 0;
    TChainPosition p;
    drive->InitChain(5, 1024, p);
    EXPECT_FALSE(drive->ReadChain(p, 1024, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(got, 512u);
    EXPECT_EQ(p.Position, 512u);
    EXPECT_FALSE(drive->CachedStreamSector());
    // Asked again, the sector is read anew.
    ASSERT_TRUE(drive->ReadChain(p, 512, got, TFatMode::Copy(0), std::span(dest).subspan(512)));
    EXPECT_EQ(got, 512u);
    EXPECT_EQ(NumberIn(dest, 512), S(5, 1));
}

TEST_F(FatChain, Seek) {
    SetUpVolume();
    SetEntry(5, 7);
    SetEntry(7, 0xFFF);  // two clusters of 2048 bytes
    Forget();
    TChainPosition p;
    drive->InitChain(5, 5 * 2048, p);
    // Into the fourth cluster: the chain has ended before.
    EXPECT_FALSE(drive->SeekChain(p, 3 * 2048 + 10, TFatMode::Copy(1)));
    EXPECT_EQ(p.CurrentCluster, 5u);
    EXPECT_EQ(p.Position, 0u);
    // Into the second cluster.
    ASSERT_TRUE(drive->SeekChain(p, 2048 + 10, TFatMode::Copy(1)));
    EXPECT_EQ(p.CurrentCluster, 7u);
    EXPECT_EQ(p.Position, 2058u);
    // Into the third: one step past the end is allowed, and the reader stays on the last
    // real cluster, as ReadChain does.
    ASSERT_TRUE(drive->SeekChain(p, 2 * 2048 + 10, TFatMode::Copy(1)));
    EXPECT_EQ(p.CurrentCluster, 7u);
    // To the size, or without a start cluster.
    EXPECT_FALSE(drive->SeekChain(p, 5 * 2048, TFatMode::Copy(1)));
    TChainPosition none;
    drive->InitChain(0, 100, none);
    EXPECT_FALSE(drive->SeekChain(none, 10, TFatMode::Copy(1)));
    // FAT mode 0 counts clusters on.
    drive->InitChain(5, 5 * 2048, p);
    ASSERT_TRUE(drive->SeekChain(p, 4 * 2048, TFatMode::Copy(0)));
    EXPECT_EQ(p.CurrentCluster, 9u);
    std::vector<std::uint8_t> dest(16);
    std::uint32_t got = 0;
    ASSERT_TRUE(drive->ReadChain(p, 16, got, TFatMode::Copy(0), dest));
    EXPECT_EQ(NumberIn(dest, 0), S(9));
}

}  // namespace
}  // namespace tarvik
