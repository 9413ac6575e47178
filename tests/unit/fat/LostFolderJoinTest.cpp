// Joining the later clusters of grown folders to the folders they continue, after the FAT
// that linked them is gone: the hard evidence (an open long name, ".." of subfolders, names
// a folder cannot hold twice) and the soft (creation time, place), on crafted 512-byte
// clusters of 16 entries.
#include "FolderBuilder.h"
#include "fat/FolderContinuation.h"
#include "fat/LostFolderJoin.h"
#include "fat/SectorTests.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik::test {
namespace {

using fat::FolderClusterFacts;
using fat::FolderEnd;

constexpr std::uint32_t kClusterBytes = 512;

// A file entry created at minute `minute` of 01.01.2024, `hundredths` into it.
Entry Created(Entry e, unsigned minute, unsigned hundredths = 0) {
    const std::uint16_t time = static_cast<std::uint16_t>((10u << 11) | (minute << 5) | (hundredths / 200));
    e[13] = static_cast<std::uint8_t>(hundredths % 200);
    e[14] = static_cast<std::uint8_t>(time), e[15] = static_cast<std::uint8_t>(time >> 8);
    e[16] = 0x21, e[17] = 0x58;
    return e;
}

// n files "PREFkk" from number `from` on, created at `minute`, each one cluster from `data` on.
std::vector<Entry> Files(const std::string& prefix, int from, int n, unsigned minute, std::uint32_t data) {
    std::vector<Entry> out;
    for (int k = from; k < from + n; ++k) {
        char name[12];
        std::snprintf(name, sizeof name, "%-4.4s%04d", prefix.c_str(), k);
        std::string n11 = std::string(name, 8) + "TXT";
        out.push_back(Created(ShortEntry(n11, 0x20, data++, 100), minute, static_cast<unsigned>(k)));
    }
    return out;
}

std::vector<std::uint8_t> ClusterOf(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> out(kClusterBytes, 0);
    for (std::size_t i = 0; i < entries.size() && (i + 1) * 32 <= kClusterBytes; ++i)
        std::copy(entries[i].begin(), entries[i].end(), out.begin() + static_cast<std::ptrdiff_t>(i * 32));
    return out;
}

FolderClusterFacts Facts(std::uint32_t cluster, const std::vector<Entry>& entries) {
    return fat::DescribeFolderCluster(cluster, ClusterOf(entries), kClusterBytes);
}

// Later cluster index -> what it follows: "F<first cluster>" or "L<cluster>".
std::map<std::uint32_t, std::string> Joined(const std::vector<FolderEnd>& ends,
                                            const std::vector<FolderClusterFacts>& later) {
    std::map<std::uint32_t, std::string> out;
    for (const auto& j : fat::JoinLaterClusters(ends, later))
        out[later[j.Later].Cluster] = j.AfterLater ? "L" + std::to_string(later[j.Index].Cluster)
                                                   : "F" + std::to_string(ends[j.Index].Folder);
    return out;
}

TEST(LostFolderJoin, LaterClustersGoToTheFoldersTheyContinue) {
    // Folders A (cluster 10) and B (cluster 40) filled their first cluster at minutes 1 and 2;
    // A grew into cluster 300 at minute 5, B into 200 at minute 6, each just after the data
    // written before it grew.
    const FolderEnd a{10, Facts(10, Files("AAAA", 0, 16, 1, 11)), {}};
    const FolderEnd b{40, Facts(40, Files("BBBB", 0, 16, 2, 41)), {}};
    auto aLater = Files("AAAA", 16, 3, 5, 301);
    auto bLater = Files("BBBB", 16, 3, 6, 201);
    auto aEnd = Files("AAAA", 0, 14, 1, 11);
    auto aLastTwo = Files("AAAA", 14, 2, 5, 298);  // written at minute 5, just before the folder grew
    aEnd.insert(aEnd.end(), aLastTwo.begin(), aLastTwo.end());
    const FolderEnd aGrown{10, Facts(10, aEnd), {}};
    EXPECT_EQ(Joined({aGrown, b}, {Facts(200, bLater), Facts(300, aLater)}),
              (std::map<std::uint32_t, std::string>{{200, "F40"}, {300, "F10"}}));

    // A folder whose first cluster ended takes nothing.
    const FolderEnd ended{10, Facts(10, Files("AAAA", 0, 3, 1, 11)), {}};
    EXPECT_TRUE(Joined({ended}, {Facts(300, aLater)}).empty());

    // A name the folder has already cannot be in it twice.
    EXPECT_TRUE(Joined({a}, {Facts(300, Files("AAAA", 15, 2, 5, 301))}).empty());

    // A full later cluster is followed by the next of the same folder.
    const auto full = Files("AAAA", 16, 16, 5, 301);
    EXPECT_EQ(Joined({a}, {Facts(900, Files("AAAA", 32, 2, 7, 901)), Facts(300, full)}),
              (std::map<std::uint32_t, std::string>{{300, "F10"}, {900, "L300"}}));
}

TEST(LostFolderJoin, AnOpenLongNameOutweighsTimeAndPlace) {
    // A's cluster ends inside a long name; the cluster that goes on with it belongs to A even
    // though the other later cluster was written closer to A's last entry.
    const auto run = LongNameRun(u"a rather long name.txt", 0x31);  // two pieces
    auto aEntries = Files("AAAA", 0, 15, 1, 11);
    aEntries.push_back(run[0]);
    const FolderEnd a{10, Facts(10, aEntries), {}};
    const FolderEnd b{40, Facts(40, Files("BBBB", 0, 16, 9, 41)), {}};
    auto goesOn = std::vector<Entry>{run[1], Created(ShortEntry("ARATHE~1TXT", 0x20, 701, 10), 9, 50)};
    EXPECT_EQ(Joined({a, b}, {Facts(700, goesOn), Facts(100, Files("CCCC", 0, 2, 1, 101))}),
              (std::map<std::uint32_t, std::string>{{700, "F10"}, {100, "F40"}}));
}

TEST(LostFolderJoin, SubfoldersNameTheirParent) {
    // Both folders end at the same moment and place; the ".." of a subfolder listed in the
    // later cluster says whose it is.
    const FolderEnd a{10, Facts(10, Files("AAAA", 0, 16, 1, 11)), {}};
    const FolderEnd b{40, Facts(40, Files("BBBB", 0, 16, 1, 11)), {}};
    auto later = Facts(300, Files("SUB_", 0, 2, 2, 301));
    later.Parent = 40;
    EXPECT_EQ(Joined({a, b}, {later}), (std::map<std::uint32_t, std::string>{{300, "F40"}}));
    later.Parent = 77;  // a folder not walked: it joins neither
    EXPECT_TRUE(Joined({a, b}, {later}).empty());
}

TEST(FolderEntryTest, LongNameRunsMustCountDown) {
    const auto run = LongNameRun(u"twenty-eight characters long", 0x44);  // three pieces: 0x43, 2, 1
    ASSERT_EQ(run.size(), 3u);
    const auto shortEntry = ShortEntry("TWENTY~1TXT", 0x20, 5, 10);
    const std::vector<Entry> whole{run[0], run[1], run[2], shortEntry};
    EXPECT_EQ(fat::CheckFolderEntriesToEnd(ClusterOf(whole), 1000, 1000), 4u);
    // A piece missing in the middle, or a short entry before piece 1.
    EXPECT_EQ(fat::CheckFolderEntriesToEnd(ClusterOf({run[0], run[2], shortEntry}), 1000, 1000), 0u);
    EXPECT_EQ(fat::CheckFolderEntriesToEnd(ClusterOf({run[0], run[1], shortEntry}), 1000, 1000), 0u);
    // A cluster that opens inside the run passes only where that is allowed.
    EXPECT_EQ(fat::CheckFolderEntriesToEnd(ClusterOf({run[1], run[2], shortEntry}), 1000, 1000), 0u);
    EXPECT_EQ(fat::CheckFolderEntriesToEnd(ClusterOf({run[1], run[2], shortEntry}), 1000, 1000, true), 3u);
    EXPECT_TRUE(fat::IsLaterFolderCluster(ClusterOf({run[2], shortEntry}), 1000, 1000));
    EXPECT_FALSE(fat::IsLaterFolderCluster(ClusterOf(DotEntries(5, 0)), 1000, 1000));
}

}  // namespace
}  // namespace tarvik::test
