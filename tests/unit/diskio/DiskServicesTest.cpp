// The disk services belong to one engine context: two contexts read their own devices under
// the same drive number and letter, each through its own cached handle.
#include "DiskTestSupport.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "ports/EngineContext.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tarvik {
namespace {

using test::FakeRawDevices;

std::shared_ptr<platform::MemorySource> filled(std::uint8_t value) {
    return std::make_shared<platform::MemorySource>(std::vector<std::uint8_t>(64 * 512, value));
}

// A context whose disk services read the given devices.
void giveDevices(EngineContext& engine, FakeRawDevices& devices) {
    auto disks = std::make_shared<DiskServices>();
    disks->UseRawDevices(&devices);
    engine.Disks.store(std::move(disks));
}

TEST(DiskServices, TwoContextsKeepTheirOwnDevicesAndHandles) {
    FakeRawDevices devicesA, devicesB;
    devicesA.add(R"(\\.\PhysicalDrive0)", filled(0xAA));
    devicesA.add(R"(\\.\C:)", filled(0xAC));
    devicesB.add(R"(\\.\PhysicalDrive0)", filled(0xBB));
    devicesB.add(R"(\\.\C:)", filled(0xBC));
    EngineContext a, b;
    giveDevices(a, devicesA);
    giveDevices(b, devicesB);

    std::vector<std::uint8_t> buffer(512);
    // Alternating reads: a handle shared between the contexts would be opened again each time.
    for (int round = 0; round < 3; ++round) {
        for (auto [engine, physical, logical] : {std::tuple{&a, 0xAA, 0xAC}, std::tuple{&b, 0xBB, 0xBC}}) {
            ASSERT_TRUE(ReadPhysicalSectors(*engine, 0x80, 1, 1, nullptr, buffer));
            EXPECT_EQ(buffer[0], physical) << "round " << round;
            ASSERT_TRUE(ReadLogicalSectors(*engine, 3, 2, 1, nullptr, buffer));
            EXPECT_EQ(buffer[0], logical) << "round " << round;
        }
    }
    const std::vector<std::string> openedOnce = {R"(\\.\PhysicalDrive0)", R"(\\.\C:)"};
    EXPECT_EQ(devicesA.opened, openedOnce);
    EXPECT_EQ(devicesB.opened, openedOnce);

    // Ending one context's reads closes its handles alone.
    StopPhysicalDiskIo(a);
    StopLogicalDiskIo(a);
    EXPECT_EQ(devicesA.liveHandles, 0);
    EXPECT_EQ(devicesB.liveHandles, 2);
}

}  // namespace
}  // namespace tarvik
