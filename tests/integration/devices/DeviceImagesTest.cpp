// The device list on real images made by sfdisk, mkfs.fat and mtools: attached to a drive
// map, found as a disk and a FAT volume, read through TDevice on the Linux path and on the
// emulated 9x services, and never changed.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "devices/DeviceList.h"
#include "devices/ReadCache.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "platform/RawDevices.h"
#include "platform/win9x/Win9xMachine.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Gives the test engine disk services over a drive map's devices for one test.
class MapScope {
public:
    MapScope(const platform::DriveMap& map, platform::PlatformFamily family = platform::PlatformFamily::WindowsNT)
        : devices_(&map), machine_(platform::win9x::Win9xMachine::fromDriveMap(map)) {
        auto disks = std::make_shared<DiskServices>(family);
        disks->UseRawDevices(&devices_);
        disks->UseMachine(machine_.get());
        previous_ = tarvik::test::Engine().Disks.exchange(std::move(disks));
    }
    ~MapScope() {
        // Unloads the 9x drivers from the machine before it goes.
        tarvik::test::Engine().Disks.store(std::move(previous_));
        ReadCacheOf(tarvik::test::Engine())->Reset();
        ReadCacheOf(tarvik::test::Engine())->SetEnabled(false);
    }

private:
    platform::DriveMapDevices devices_;
    std::unique_ptr<platform::win9x::Win9xMachine> machine_;
    std::shared_ptr<DiskServices> previous_;
};

struct Images : ::testing::Test {
    fs::path disk, volume;
    std::uint64_t diskHash = 0, volumeHash = 0;
    void SetUp() override {
        std::string why;
        disk = test::fixtureImage("disk-mbr-fat16", &why);
        if (disk.empty()) GTEST_SKIP() << why;
        volume = test::fixtureImage("fat16-plain", &why);
        if (volume.empty()) GTEST_SKIP() << why;
        diskHash = test::fileHash(disk);
        volumeHash = test::fileHash(volume);
    }
    void TearDown() override {
        if (disk.empty() || volume.empty()) return;
        EXPECT_EQ(test::fileHash(disk), diskHash);
        EXPECT_EQ(test::fileHash(volume), volumeHash);
    }
    platform::DriveMap attached() const {
        platform::DriveMap map;
        std::string error;
        // The volume image takes C:; the disk's FAT partition then gets D:.
        EXPECT_TRUE(map.attachImage(volume.string(), &error)) << error;
        EXPECT_TRUE(map.attachImage(disk.string(), &error)) << error;
        return map;
    }
};

// Reads the whole device one sector at a time and in large pieces; both give the file.
void expectDeviceIsFile(TDevice& device, const fs::path& file) {
    const auto bytes = test::readFile(file);
    ASSERT_EQ(std::uint64_t(device.TotalSectors) * device.BytesPerSector, bytes.size());
    std::vector<std::uint8_t> all(bytes.size());
    for (std::uint32_t s = 0; s < device.TotalSectors; s += 1000) {
        const std::uint16_t n = static_cast<std::uint16_t>(std::min<std::uint32_t>(1000, device.TotalSectors - s));
        ASSERT_TRUE(device.ReadSectors(s, n, false, std::span(all).subspan(std::size_t(s) * device.BytesPerSector)));
    }
    EXPECT_TRUE(all == bytes);
    ReadCacheOf(tarvik::test::Engine())->SetEnabled(true);
    device.SetCacheActive(true);
    std::vector<std::uint8_t> sector(device.BytesPerSector);
    for (std::uint32_t s = 0; s < device.TotalSectors; s += 7) {
        ASSERT_TRUE(device.ReadSectors(s, 1, false, sector));
        ASSERT_TRUE(std::equal(sector.begin(), sector.end(), bytes.begin() + std::ptrdiff_t(s) * device.BytesPerSector))
            << "sector " << s;
    }
    device.SetCacheActive(false);
}

TEST_F(Images, AreADiskAndAFatVolumeOfTheDeviceList) {
    const platform::DriveMap map = attached();
    MapScope scope(map);
    TDeviceList list(tarvik::test::Engine());
    list.Detect(nullptr);
    ASSERT_EQ(list.Count(), 3);
    TDevice& d = *list.Items(0);
    EXPECT_EQ(d.Name, "fixed disk #1   (24.00 MB)");
    EXPECT_EQ(d.DriveNumber, 0x80);
    EXPECT_EQ(d.Partitioned, 1);
    EXPECT_EQ(d.LinuxSource(), disk.string());
    EXPECT_GT(d.ReadAhead, 0u);
    TDevice& v = *list.Items(1);
    EXPECT_EQ(v.Name, "Windows drive C:   (16.00 MB)");
    EXPECT_EQ(v.Access, daLogical);
    EXPECT_EQ(v.LinuxSource(), volume.string());
    expectDeviceIsFile(d, disk);
    expectDeviceIsFile(v, volume);
    TDevice& partition = *list.Items(2);
    EXPECT_EQ(partition.Name, "Windows drive D:   (16.00 MB)");
    std::vector<std::uint8_t> first(512);
    ASSERT_TRUE(partition.ReadSectors(0, 1, false, first));
    EXPECT_EQ(std::string(first.begin() + 0x2B, first.begin() + 0x2B + 8), "DISKPART");

    // The partition's boot sector sits at sector 2048 of the disk.
    std::vector<std::uint8_t> boot(512);
    ASSERT_TRUE(d.ReadSectors(2048, 1, false, boot));
    EXPECT_EQ(std::string(boot.begin() + 0x2B, boot.begin() + 0x2B + 8), "DISKPART");
}

TEST_F(Images, ReadTheSameOnTheEmulated9xServices) {
    const platform::DriveMap map = attached();
    MapScope scope(map, platform::PlatformFamily::Windows9x);
    TDeviceList list(tarvik::test::Engine());
    list.Detect(nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->DriveNumber, 0x80);
    EXPECT_EQ(list.Items(1)->Name.rfind("Windows drive C:", 0), 0u);
    // The 9x geometry counts whole cylinders; read what it counts.
    const auto bytes = test::readFile(disk);
    TDevice& d = *list.Items(0);
    std::vector<std::uint8_t> buffer(100 * 512);
    ASSERT_TRUE(d.ReadSectors(2000, 100, false, buffer));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin() + 2000 * 512));
    const auto volumeBytes = test::readFile(volume);
    ASSERT_TRUE(list.Items(1)->ReadSectors(0, 100, false, buffer));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), volumeBytes.begin()));
}

TEST_F(Images, AFaultySectorOfARealImageAsksAndIgnoreKeepsTheRest) {
    std::string error;
    std::shared_ptr<platform::ByteSource> file = platform::openFileSource(disk.string(), &error);
    ASSERT_TRUE(file) << error;
    test::DiskScope scope;
    auto faulty = std::make_shared<test::FaultySource>(file);
    faulty->failSectors(2048 + 130, 1);
    scope.devices.add(R"(\\.\PhysicalDrive0)", faulty);
    scope.prompt = test::ScriptedPrompt({ReadErrorAnswer::Ignore});
    std::vector<std::uint8_t> buffer(300 * 512);
    ASSERT_TRUE(ReadPhysicalSectors(tarvik::test::Engine(), 0x80, 2048, 300, &tarvik::test::Engine(), buffer));
    const auto bytes = test::readFile(disk);
    const auto at = bytes.begin() + 2048 * 512;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 65536, at));
    EXPECT_TRUE(std::equal(buffer.begin() + 131072, buffer.end(), at + 131072));
}

}  // namespace
}  // namespace tarvik
