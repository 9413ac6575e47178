// The chain reader's runs: clusters that follow each other on the disk are read in one device
// request, every FAT entry is still followed, and a failed run is read again sector by
// sector so that the question names the sector that failed. Counted in the reads that reach
// the data area of a drive over an in-memory disk.
#include "FatDriveFixture.h"
#include "fat/FatStream.h"

namespace tarvik {
namespace {

using test::BootParams;
using test::Floppy;

struct DataRead {
    std::uint32_t firstSector, sectors;
    bool operator==(const DataRead&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DataRead& r) {
    return os << "{" << r.firstSector << ", " << r.sectors << "}";
}

struct FatRuns : test::FatDriveFixture {
    static constexpr std::uint32_t kDataStart = 33;

    // A floppy with 4 sectors per cluster, every data sector numbered.
    void SetUpVolume() {
        BootParams p = Floppy();
        p.sectorsPerCluster = 4;
        Make(p);
        ASSERT_TRUE(drive->Open(true));
        for (std::uint32_t s = kDataStart; s < kDataStart + 4 * 40; ++s) Number(s);
    }
    // Links the clusters into a chain that ends after the last one.
    void Chain(const std::vector<std::uint32_t>& clusters) {
        for (std::size_t i = 0; i + 1 < clusters.size(); ++i) SetEntry(clusters[i], clusters[i + 1]);
        SetEntry(clusters.back(), 0xFFF);
        Forget();
    }
    // The device reads of the data area since the log was cleared; the 64 KiB chunks of one
    // request are joined.
    std::vector<DataRead> DataReads() const {
        std::vector<DataRead> out;
        std::uint64_t end = 0;
        for (const auto& r : faulty->reads) {
            if (r.offset < std::uint64_t(kDataStart) * 512) continue;
            if (!out.empty() && r.offset == end && r.size == 65536)
                out.back().sectors += static_cast<std::uint32_t>(r.size / 512);
            else
                out.push_back({static_cast<std::uint32_t>(r.offset / 512), static_cast<std::uint32_t>(r.size / 512)});
            end = r.offset + r.size;
        }
        return out;
    }
    // The number at the start of every sector the reader delivered.
    static std::vector<std::uint32_t> SectorsIn(std::span<const std::uint8_t> bytes) {
        std::vector<std::uint32_t> out;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 512) out.push_back(NumberIn(bytes, at));
        return out;
    }
    std::uint32_t S(std::uint32_t cluster, std::uint32_t k = 0) const { return drive->ClusterToSector(cluster) + k; }
    std::vector<std::uint32_t> SectorsOf(const std::vector<std::uint32_t>& clusters) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t c : clusters)
            for (std::uint32_t k = 0; k < 4; ++k) out.push_back(S(c, k));
        return out;
    }
};

TEST_F(FatRuns, AdjacentClustersAreOneRequestAndEveryLinkIsFollowed) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> chain;  // empty: no FAT written, read consecutively
        std::uint8_t mode;
        std::uint32_t clusters;             // the file's size in clusters
        std::vector<std::uint32_t> delivered;  // clusters whose sectors come out, in order
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // (cluster, clusters) per request
    };
    const Case cases[] = {
        {"one piece", {5, 6, 7}, 1, 3, {5, 6, 7}, {{5, 3}}},
        {"two pieces", {5, 6, 9, 10}, 1, 4, {5, 6, 9, 10}, {{5, 2}, {9, 2}}},
        {"a link backwards", {8, 9, 3}, 1, 3, {8, 9, 3}, {{8, 2}, {3, 1}}},
        {"consecutively, whatever the FAT says", {5, 6, 9, 10}, 0, 4, {5, 6, 7, 8}, {{5, 4}}},
    };
    SetUpVolume();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t n = 2; n < 20; ++n) SetEntry(n, 0);
        Chain(c.chain);
        faulty->clearLog();
        TChainPosition p;
        drive->InitChain(c.chain.front(), c.clusters * 2048, p);
        std::vector<std::uint8_t> dest(c.clusters * 2048);
        std::uint32_t got = 0;
        ASSERT_TRUE(drive->ReadChain(p, static_cast<std::uint32_t>(dest.size()), got, TFatMode::Copy(c.mode), dest));
        EXPECT_EQ(got, dest.size());
        EXPECT_EQ(SectorsIn(dest), SectorsOf(c.delivered));
        std::vector<DataRead> expected;
        for (const auto& [cluster, count] : c.reads) expected.push_back({S(cluster), count * 4});
        EXPECT_EQ(DataReads(), expected);
    }
}

TEST_F(FatRuns, PiecesOfSectorsAndTheCallersBufferBoundTheRun) {
    SetUpVolume();
    Chain({5, 6, 7, 8});
    TFATStream stream(*drive, TFatMode::Copy(1), 4 * 2048, 5);
    // 100 bytes, then 3000: the rest of sector S(5) from the stream cache, then five whole
    // sectors in one request, then 188 bytes of the next sector.
    std::vector<std::uint8_t> small(100), middle(3000);
    ASSERT_EQ(stream.Read(small), 100u);
    faulty->clearLog();
    ASSERT_EQ(stream.Read(middle), 3000u);
    EXPECT_EQ(NumberIn(middle, 412), S(5, 1));
    EXPECT_EQ(NumberIn(middle, 412 + 5 * 512), S(6, 2));
    EXPECT_EQ(DataReads(), (std::vector<DataRead>{{S(5, 1), 5}, {S(6, 2), 1}}));
    // A seek into the third cluster reads from there, the rest in one request.
    stream.Seek(2 * 2048, SeekOrigin::Begin);
    faulty->clearLog();
    std::vector<std::uint8_t> rest(2 * 2048);
    ASSERT_EQ(stream.Read(rest), rest.size());
    EXPECT_EQ(SectorsIn(rest), SectorsOf({7, 8}));
    EXPECT_EQ(DataReads(), (std::vector<DataRead>{{S(7), 8}}));
}

TEST_F(FatRuns, AFailedRunAsksAboutTheSectorThatFailed) {
    SetUpVolume();
    Chain({5, 6});
    faulty->failSectors(S(6, 1), 1);
    TChainPosition p;
    drive->InitChain(5, 2 * 2048, p);
    std::vector<std::uint8_t> dest(2 * 2048);
    std::uint32_t got = 0;
    EXPECT_FALSE(drive->ReadChain(p, 4096, got, TFatMode::Copy(1), dest));
    // Everything before the bad sector is delivered; the one question names it alone.
    EXPECT_EQ(got, 5u * 512);
    EXPECT_EQ(p.Position, 5u * 512);
    ASSERT_EQ(scope.prompt.questions.size(), 1u);
    EXPECT_NE(scope.prompt.questions[0].text.find("LBA:" + std::to_string(S(6, 1)) + " blocks:1"), std::string::npos)
        << scope.prompt.questions[0].text;
}

}  // namespace
}  // namespace tarvik
