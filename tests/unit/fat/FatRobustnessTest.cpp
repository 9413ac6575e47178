// Random boot records and FAT bytes: opening and walking never crash or hang. The walks stop
// where a folder reader stops (an entry starting with 0) or at their own bounds.
#include "FatDriveFixture.h"

#include <random>

namespace tarvik {
namespace {

using test::BootParams;

struct FatRobustness : test::FatDriveFixture {};

TEST_F(FatRobustness, RandomRecordsAndFats) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    int readable = 0;
    for (int round = 0; round < 150; ++round) {
        BootParams p;
        p.totalSectors = 256;
        Make(p);
        auto& boot = disk->sector(0);
        for (std::size_t i = 11; i < 90; ++i) boot[i] = static_cast<std::uint8_t>(byte(random));
        if (round % 2 == 0) putLE(boot, 11, 512, 2);  // most checks lie behind a valid sector size
        if (round % 3 == 0) boot[13] = static_cast<std::uint8_t>(1u << (round % 8));
        for (std::uint32_t s = 1; s < 8; ++s)
            for (auto& b : disk->sector(s)) b = static_cast<std::uint8_t>(byte(random));
        if (round % 5 == 0) {
            // Small numbers where the layout needs them, so that many rounds get past the decode.
            boot[14] = 1; boot[15] = 0;   // reserved
            boot[16] = 2;                 // FATs
            boot[17] = 16; boot[18] = 0;  // root entries
            boot[22] = 2; boot[23] = 0;   // FAT sectors
        }
        drive->Open(true);
        readable += drive->Readable() ? 1 : 0;
        const auto& L = drive->Layout;
        for (const std::uint32_t n : {0u, 2u, 3u, 341u, L.ClusterCount, L.ClusterCount + 1})
            drive->GetFatEntry(n, static_cast<std::uint8_t>(round % 3));
        drive->FatMode = TFatMode::Copy(static_cast<std::uint8_t>(round % 3));
        fat::TDirCursor c;
        c.Cluster = round % 4 == 0 ? 0 : 2 + round;
        c.Sector = L.RootSector;
        std::array<std::uint8_t, 32> entry{};
        int entries = 0;
        while (drive->ReadNextEntry(c, entry) && entry[0] != 0 && entries < 1'000'000) ++entries;
        EXPECT_LT(entries, 1'000'000);
        TChainPosition chain;
        drive->InitChain(2 + round, 0xFFFFFFF0u, chain);
        std::vector<std::uint8_t> dest(4096);
        std::uint32_t got = 0;
        drive->ReadChain(chain, 4096, got, drive->FatMode, dest);
        drive->SeekChain(chain, 0xFFFFFF00u, drive->FatMode);
        drive->ReadChain(chain, 4096, got, drive->FatMode, dest);
    }
    EXPECT_GT(readable, 10);
}

}  // namespace
}  // namespace tarvik
