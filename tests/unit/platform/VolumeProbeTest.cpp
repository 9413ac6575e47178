// The file-system name and label from a boot sector, and the system names of raw devices.
#include "platform/RawDevices.h"
#include "platform/VolumeProbe.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarvik::platform {
namespace {

struct Bpb {
    std::uint16_t bytesPerSector = 512;
    std::uint8_t sectorsPerCluster = 4;
    std::uint16_t reserved = 1;
    std::uint8_t fats = 2;
    std::uint16_t rootEntries = 512;
    std::uint32_t totalSectors = 32768;
    std::uint32_t fatSectors = 32;
    const char* label = "MYLABEL    ";
    std::uint32_t serial = 0x12345678;
};

std::vector<std::uint8_t> bootSector(const Bpb& b) {
    std::vector<std::uint8_t> s(512, 0);
    s[0] = 0xEB;
    putLE(s, 0x0B, b.bytesPerSector, 2);
    s[0x0D] = b.sectorsPerCluster;
    putLE(s, 0x0E, b.reserved, 2);
    s[0x10] = b.fats;
    putLE(s, 0x11, b.rootEntries, 2);
    if (b.totalSectors < 65536)
        putLE(s, 0x13, b.totalSectors, 2);
    else
        putLE(s, 0x20, b.totalSectors, 4);
    if (b.rootEntries == 0) {
        putLE(s, 0x24, b.fatSectors, 4);
        putLE(s, 0x2C, 2, 4);  // the root folder's cluster
        putLE(s, 0x43, b.serial, 4);
        std::memcpy(&s[0x47], b.label, 11);
    } else {
        putLE(s, 0x16, b.fatSectors, 2);
        putLE(s, 0x27, b.serial, 4);
        std::memcpy(&s[0x2B], b.label, 11);
    }
    putLE(s, 0x1FE, 0xAA55, 2);
    return s;
}

TEST(VolumeProbe, TheFatTypeFollowsTheClusterCount) {
    Bpb fat12;
    fat12.totalSectors = 2880;
    fat12.sectorsPerCluster = 1;
    fat12.rootEntries = 224;
    fat12.fatSectors = 9;
    EXPECT_EQ(probeBootSector(bootSector(fat12))->fileSystem, "FAT12");
    const auto fat16 = probeBootSector(bootSector(Bpb{}));
    ASSERT_TRUE(fat16);
    EXPECT_EQ(fat16->fileSystem, "FAT16");
    EXPECT_EQ(fat16->label, "MYLABEL");
    Bpb fat32;
    fat32.rootEntries = 0;
    fat32.sectorsPerCluster = 1;
    fat32.totalSectors = 600000;
    fat32.fatSectors = 4700;
    fat32.reserved = 32;
    fat32.label = "NO NAME    ";
    const auto f32 = probeBootSector(bootSector(fat32));
    ASSERT_TRUE(f32);
    EXPECT_EQ(f32->fileSystem, "FAT32");
    EXPECT_EQ(f32->label, "");
}

TEST(VolumeProbe, ABootSectorInFat32FormIsFat32WithFewClusters) {
    // As mkfs.fat -F 32 makes an 8 MiB volume: 16,100 clusters.
    Bpb small;
    small.rootEntries = 0;
    small.sectorsPerCluster = 1;
    small.reserved = 32;
    small.totalSectors = 16384;
    small.fatSectors = 126;
    small.label = "SMALL32    ";
    small.serial = 0x5A1132F0;
    const auto info = probeBootSector(bootSector(small));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileSystem, "FAT32");
    EXPECT_EQ(info->label, "SMALL32");
    EXPECT_EQ(info->serialNumber, 0x5A1132F0u);
    // The FAT16 form with as many clusters stays FAT16, its label and serial where FAT16 keeps them.
    Bpb fat16 = small;
    fat16.rootEntries = 512;
    const auto sixteen = probeBootSector(bootSector(fat16));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->fileSystem, "FAT16");
    EXPECT_EQ(sixteen->label, "SMALL32");
    EXPECT_EQ(sixteen->serialNumber, 0x5A1132F0u);
}

TEST(VolumeProbe, NtfsAndRejections) {
    auto ntfs = bootSector(Bpb{});
    std::memcpy(&ntfs[3], "NTFS    ", 8);
    EXPECT_EQ(probeBootSector(ntfs)->fileSystem, "NTFS");

    auto noSignature = bootSector(Bpb{});
    noSignature[0x1FF] = 0;
    EXPECT_FALSE(probeBootSector(noSignature));
    EXPECT_FALSE(probeBootSector(std::vector<std::uint8_t>(100, 0)));
    EXPECT_FALSE(probeBootSector({}));
    Bpb bad;
    bad.bytesPerSector = 500;
    EXPECT_FALSE(probeBootSector(bootSector(bad)));
    bad = Bpb{};
    bad.sectorsPerCluster = 3;
    EXPECT_FALSE(probeBootSector(bootSector(bad)));
    bad = Bpb{};
    bad.fats = 0;
    EXPECT_FALSE(probeBootSector(bootSector(bad)));
    bad = Bpb{};
    bad.totalSectors = 40;  // smaller than its own FATs
    EXPECT_FALSE(probeBootSector(bootSector(bad)));
}

TEST(VolumeProbe, AVolumeWhoseFirstSectorIsGoneIsNtfsByTheCopyInItsLastSector) {
    auto boot = bootSector(Bpb{});
    std::memcpy(&boot[3], "NTFS    ", 8);
    putLE(boot, 0x48, 0x1122334455667788ull, 8);
    const struct {
        const char* what;
        std::uint64_t totalSectors;  // in the copy
        bool copy;
        bool ntfs;
    } cases[] = {
        {"a copy whose volume ends at it", 63, true, true},
        {"a copy of a larger volume", 64, true, false},
        {"no copy", 63, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource volume(std::vector<std::uint8_t>(64 * 512, 0));
        putLE(boot, 0x28, c.totalSectors, 8);
        if (c.copy) std::copy(boot.begin(), boot.end(), volume.bytes().end() - 512);
        const auto info = probeVolume(volume);
        EXPECT_EQ(info.has_value(), c.ntfs);
        if (info) {
            EXPECT_EQ(info->fileSystem, "NTFS");
            EXPECT_EQ(info->serialNumber, 0x1122334455667788ull);
        }
    }
}

TEST(DeviceNames, BiosNumbersAndLetters) {
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\PhysicalDrive0)"), 0x80);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\PhysicalDrive127)"), 0xFF);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\PhysicalDrive128)"), std::nullopt);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\PhysicalDrive)"), std::nullopt);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\PhysicalDrive1x)"), std::nullopt);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\A:)"), 0x00);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\b:)"), 0x01);
    EXPECT_EQ(biosNumberOfDeviceName(R"(\\.\C:)"), std::nullopt);
    EXPECT_EQ(letterOfDeviceName(R"(\\.\C:)"), 'C');
    EXPECT_EQ(letterOfDeviceName(R"(d:\)"), 'D');
    EXPECT_EQ(letterOfDeviceName(R"(\\.\C:x)"), 0);
    EXPECT_EQ(letterOfDeviceName(R"(\\.\1:)"), 0);
    EXPECT_EQ(letterOfDeviceName(""), 0);
}

}  // namespace
}  // namespace tarvik::platform
