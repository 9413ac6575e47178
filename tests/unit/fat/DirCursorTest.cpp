// The directory cursor on its own: which sector and entry come next, with a next-cluster
// function standing in for the FAT.
#include "fat/DirCursor.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik::fat {
namespace {

// 2 sectors per cluster, data from sector 100, 50 clusters, FAT16 end marks.
FatLayout smallLayout() {
    FatLayout L;
    L.BytesPerSector = 512;
    L.SectorsPerCluster = 2;
    L.BytesPerCluster = 1024;
    L.FirstDataSector = 100;
    L.ClusterCount = 50;
    L.TotalSectors = 200;
    L.FatType = ftFat16;
    return L;
}

struct Fat {
    std::map<std::uint32_t, std::uint32_t> links;
    NextClusterFn fn() {
        return [this](std::uint32_t c) {
            const auto it = links.find(c);
            return it == links.end() ? 0xFFFFu : it->second;
        };
    }
};

TEST(DirCursor, DataSectorsAlongAChain) {
    const FatLayout L = smallLayout();
    Fat fat;
    fat.links = {{5, 9}};
    TDirCursor c;
    c.Cluster = 5;
    std::vector<std::uint32_t> sectors;
    for (CursorStep s = StepDataSector(c, L, fat.fn()); s.kind == StepKind::Read; s = StepDataSector(c, L, fat.fn()))
        sectors.push_back(s.sector);
    EXPECT_EQ(sectors, (std::vector<std::uint32_t>{106, 107, 114, 115}));
}

TEST(DirCursor, EntriesOffsetsAndTheNextSector) {
    const FatLayout L = smallLayout();
    Fat fat;
    TDirCursor c;
    c.Cluster = 2;
    CursorStep s{};
    for (int i = 0; i < 17; ++i) s = StepEntry(c, L, fat.fn());
    EXPECT_EQ(s.kind, StepKind::Read);
    EXPECT_EQ(s.sector, 101u);  // entry 16 is the first of the cluster's second sector
    EXPECT_EQ(s.offset, 0u);
    s = StepEntry(c, L, fat.fn());
    EXPECT_EQ(s.offset, 32u);
}

TEST(DirCursor, ZeroLinkTurnsToSectorMode) {
    const FatLayout L = smallLayout();
    Fat fat;
    fat.links = {{5, 0}};
    TDirCursor c;
    c.Cluster = 5;
    c.Sector = 150;
    StepDataSector(c, L, fat.fn());
    StepDataSector(c, L, fat.fn());
    CursorStep s = StepDataSector(c, L, fat.fn());
    EXPECT_EQ(s.kind, StepKind::Read);
    EXPECT_EQ(c.Cluster, 0u);
    EXPECT_EQ(s.sector, 150u);
    s = StepDataSector(c, L, fat.fn());
    EXPECT_EQ(s.sector, 151u);
}

TEST(DirCursor, EndsAtTheVolumeEndInSectorMode) {
    FatLayout L = smallLayout();
    Fat fat;
    TDirCursor c;
    c.Sector = 199;
    EXPECT_EQ(StepDataSector(c, L, fat.fn()).kind, StepKind::Read);
    EXPECT_EQ(StepDataSector(c, L, fat.fn()).kind, StepKind::PastVolume);
    // A volume of no sectors has nothing to walk.
    L.TotalSectors = 0;
    c = {};
    EXPECT_EQ(StepEntry(c, L, fat.fn()).kind, StepKind::PastVolume);
}

TEST(DirCursor, LoopsAndBadLinksEnd) {
    const FatLayout L = smallLayout();
    Fat fat;
    fat.links = {{3, 4}, {4, 3}};
    TDirCursor c;
    c.Cluster = 3;
    int reads = 0;
    CursorStep s{};
    while ((s = StepDataSector(c, L, fat.fn())).kind == StepKind::Read) ++reads;
    EXPECT_EQ(s.kind, StepKind::Loop);
    EXPECT_EQ(reads, 2 * 51);  // ClusterCount moves, two sectors each, plus the first cluster
    fat.links = {{3, 0xFFF7}};
    c = {};
    c.Cluster = 3;
    StepDataSector(c, L, fat.fn());
    StepDataSector(c, L, fat.fn());
    s = StepDataSector(c, L, fat.fn());
    EXPECT_EQ(s.kind, StepKind::OutOfRange);
    EXPECT_EQ(s.badCluster, 0xFFF7u);
}

}  // namespace
}  // namespace tarvik::fat
