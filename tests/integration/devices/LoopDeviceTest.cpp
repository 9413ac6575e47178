// A real block device: a read-only loop device over a disk image is found by the system's
// drive map as a disk, and reads the same bytes as the image. Needs root and losetup.
#include "TestSupport.h"
#include "devices/DeviceList.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "platform/RawDevices.h"

#include <gtest/gtest.h>


namespace tarvik {
namespace {

namespace fs = std::filesystem;

class LoopDevice : public ::testing::Test {
protected:
    fs::path image;
    // Path of the attached loop device; it stays empty when none is attached, so TearDown detaches
    // nothing.
    std::string loop;

    void SetUp() override {
        if (!test::runningAsRoot()) GTEST_SKIP() << "a loop device needs root";
        std::string why;
        image = test::fixtureImage("disk-mbr-fat16", &why);
        if (image.empty()) GTEST_SKIP() << why;
        int code = 0;
        // -f takes the first free loop device, --show prints its path and -r attaches it
        // read-only, so the image is never written.
        loop = test::toolLine("losetup -f --show -r '" + image.string() + "' 2>/dev/null", &code);
        // rfind with position 0 checks only that the output begins with /dev/loop.
        if (code != 0 || loop.rfind("/dev/loop", 0) != 0) {
            // Cleared so that TearDown does not try to detach a path that was never attached.
            loop.clear();
            GTEST_SKIP() << "losetup could not attach " << image << " (exit " << code << ")";
        }
    }
    void TearDown() override {
        if (loop.empty()) return;
        int code = 0;
        test::toolLine("losetup -d '" + loop + "'", &code);
        EXPECT_EQ(code, 0) << "detaching " << loop;
    }
};

TEST_F(LoopDevice, IsFoundAsADiskAndReadsLikeTheImage) {
    const platform::DriveMap map = platform::DriveMap::scanSystem();
    // The drive map's own entry for the loop device gives the BIOS number that the device list
    // must report.
    std::optional<platform::MappedDisk> found;
    for (const auto& d : map.disks())
        if (d.path == loop) found = d;
    ASSERT_TRUE(found) << loop << " is not among the system's disks";

    // The device list reaches raw devices only through the disk services stored in the engine, so
    // the scanned map is wired in before Detect.
    platform::DriveMapDevices devices(&map);
    EngineContext engine;
    auto disks = std::make_shared<DiskServices>();
    disks->UseRawDevices(&devices);
    engine.Disks.store(std::move(disks));
    TDeviceList list(engine);
    list.Detect(nullptr);
    TDevice* device = nullptr;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->LinuxSource() == loop) device = list.Items(i);
    ASSERT_NE(device, nullptr) << loop << " is not in the device list";
    EXPECT_EQ(device->Access, daPhysical);
    EXPECT_EQ(device->DriveNumber, found->biosNumber);
    EXPECT_EQ(device->Kind, dkFixed);
    EXPECT_EQ(device->Partitioned, 1);

    const auto bytes = test::readFile(image);
    // This checks that the sector count covers the whole image, so the chunked reads below fill
    // the buffer exactly.
    ASSERT_EQ(std::uint64_t(device->TotalSectors) * 512, bytes.size());
    std::vector<std::uint8_t> buffer(bytes.size());
    for (std::uint32_t s = 0; s < device->TotalSectors; s += 4096)
        ASSERT_TRUE(device->ReadSectors(s, 4096, false, std::span(buffer).subspan(std::size_t(s) * 512)));
    EXPECT_TRUE(buffer == bytes);

    list.Clear();
    StopPhysicalDiskIo(engine);  // closes the cached handle before the loop device goes
    StopLogicalDiskIo(engine);
}

}  // namespace
}  // namespace tarvik
