// The exFAT boot sector's layout, the rejection of impossible fields (each naming its byte),
// and the boot region's checksum.
#include "exfat/ExfatBoot.h"
#include "util/ExfatBootTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tarvik::exfat {
namespace {

// A boot sector as mkfs.exfat makes one for 64 MiB with 4 KiB clusters.
std::vector<std::uint8_t> bootSector() {
    std::vector<std::uint8_t> s(512, 0);
    s[0] = 0xEB, s[1] = 0x76, s[2] = 0x90;
    std::memcpy(&s[3], "EXFAT   ", 8);
    putLE(s, 72, 131072, 8);   // volume length
    putLE(s, 80, 2048, 4);     // FAT offset
    putLE(s, 84, 128, 4);      // FAT length
    putLE(s, 88, 4096, 4);     // cluster heap
    putLE(s, 92, 15872, 4);    // clusters
    putLE(s, 96, 5, 4);        // root
    putLE(s, 100, 0x6F6F7476, 4);
    putLE(s, 104, 0x0100, 2);
    s[108] = 9, s[109] = 3, s[110] = 1;
    s[510] = 0x55, s[511] = 0xAA;
    return s;
}

TEST(ExfatBoot, DecodesTheLayout) {
    const auto s = bootSector();
    EXPECT_TRUE(IsExfatBootSector(s));
    ExfatBootRefusal refusal;
    const auto l = DecodeExfatBoot(ByteView(s), &refusal);
    ASSERT_TRUE(l) << refusal.why;
    EXPECT_EQ(l->bytesPerCluster(), 4096u);
    EXPECT_EQ(l->clusterHeapOffset, 4096u);
    EXPECT_EQ(l->clusterCount, 15872u);
    EXPECT_EQ(l->rootCluster, 5u);
    EXPECT_EQ(l->serial, 0x6F6F7476u);
    EXPECT_EQ(l->clusterSector(2), 4096u);
    EXPECT_EQ(l->clusterSector(5), 4096u + 3 * 8);
    EXPECT_TRUE(l->validCluster(15873));
    EXPECT_FALSE(l->validCluster(15874));
    EXPECT_FALSE(l->validCluster(1));
}

TEST(ExfatBoot, RefusesImpossibleFieldsNamingTheirByte) {
    struct Case {
        const char* what;
        std::size_t offset, width;
        std::uint64_t value;
        std::uint64_t at;  // the byte the refusal names
        const char* says;
    };
    const Case cases[] = {
        {"no name", 3, 8, 0x2020202054414646ull, 3, "EXFAT"},  // "FFAT    "
        {"sector shift 8", 108, 1, 8, 108, "outside 9..12"},
        {"sector shift 13", 108, 1, 13, 108, "outside 9..12"},
        {"64 MiB clusters", 109, 1, 17, 109, "32 MiB"},
        {"three FATs", 110, 1, 3, 110, "neither 1 nor 2"},
        {"FAT inside the boot regions", 80, 4, 12, 80, "impossible"},
        {"FAT over the heap", 84, 4, 3000, 88, "overlaps"},
        {"no clusters", 92, 4, 0, 92, "impossible"},
        {"more clusters than the FAT holds", 92, 4, 40000, 84, "cannot hold"},
        {"heap past the volume", 72, 8, 100000, 72, "runs past"},
        {"root off the volume", 96, 4, 15874, 96, "off the volume"},
        {"root cluster 1", 96, 4, 1, 96, "off the volume"},
        {"no signature", 510, 2, 0, 510, "55 AA"},
    };
    for (const Case& c : cases) {
        auto s = bootSector();
        putLE(s, c.offset, c.value, c.width);
        ExfatBootRefusal refusal;
        EXPECT_FALSE(DecodeExfatBoot(ByteView(s), &refusal)) << c.what;
        EXPECT_EQ(refusal.at, c.at) << c.what;
        EXPECT_NE(refusal.why.find(c.says), std::string::npos) << c.what << ": " << refusal.why;
    }
}

TEST(ExfatBoot, RefusalsNameTheDisksByteInTheGivenSectors) {
    // The boot sector at disk byte 1 MiB; its number of FATs (byte 110) is 0.
    auto s = bootSector();
    s[110] = 0;
    ExfatBootRefusal refusal;
    EXPECT_FALSE(DecodeExfatBoot(ByteView(s, 1048576), &refusal));
    EXPECT_EQ(RefusalText(refusal, 512), "byte 1048686 (sector 2048 + 110): number of FATs 0 is neither 1 nor 2");
    EXPECT_EQ(RefusalText(refusal, 4096), "byte 1048686 (sector 256 + 110): number of FATs 0 is neither 1 nor 2");
}

TEST(ExfatBoot, TellsExfatFromFatAndNtfs) {
    auto s = bootSector();
    std::memcpy(&s[3], "NTFS    ", 8);
    EXPECT_FALSE(IsExfatBootSector(s));
    std::memcpy(&s[3], "MSDOS5.0", 8);
    EXPECT_FALSE(IsExfatBootSector(s));
    const auto whole = bootSector();
    EXPECT_FALSE(IsExfatBootSector(std::span(whole).first(511)));
}

TEST(ExfatBoot, RegionChecksumLeavesOutTheChangingBytes) {
    const std::uint32_t bps = 512;
    std::vector<std::uint8_t> region(bps * kBootRegionSectors, 0);
    const auto s = bootSector();
    std::copy(s.begin(), s.end(), region.begin());
    region[bps * 3 + 7] = 0x42;  // an OEM parameter sector
    const std::uint32_t sum = BootRegionChecksum(region, bps);
    for (std::size_t i = 0; i < bps; i += 4) putLE(region, bps * 11 + i, sum, 4);
    EXPECT_TRUE(BootRegionIntact(region, bps));
    // Volume flags and percent in use change while the volume is mounted.
    for (const std::size_t changing : {106u, 107u, 112u}) {
        auto copy = region;
        copy[changing] ^= 0xFF;
        EXPECT_TRUE(BootRegionIntact(copy, bps)) << changing;
    }
    for (const std::size_t kept : {0u, 105u, 108u, 111u, 113u, 3 * 512u + 7u, 11 * 512u + 100u}) {
        auto copy = region;
        copy[kept] ^= 0x01;
        EXPECT_FALSE(BootRegionIntact(copy, bps)) << kept;
    }
    EXPECT_FALSE(BootRegionIntact(std::span(region).first(bps * 11), bps));
}

}  // namespace
}  // namespace tarvik::exfat
