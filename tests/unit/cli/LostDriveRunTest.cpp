// The lost-drive search as the commands run it: a sector that cannot be read ends it with
// exit code 1 and is named on standard error; what was found before it is kept; the cache
// is back to its own setting afterwards.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "FatTestSupport.h"
#include "cli/LostDriveRun.h"
#include "devices/Device.h"
#include "devices/DriveList.h"
#include "fat/FatDrive.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(LostDriveRun, AnUnreadableSectorEndsTheSearchWithExitCodeOne) {
    test::DiskScope scope;  // its prompt answers Abort
    auto disk = std::make_shared<test::SparseSource>(std::uint64_t(20'000) * 512);
    test::BootParams p;
    p.rootEntries = 224;
    p.fatSize = 9;
    p.totalSectors = 2880;
    p.label = "BEFORE     ";
    disk->sector(3000) = test::MakeBootSector(p);
    disk->sector(9000) = test::MakeBootSector(p);
    auto faulty = std::make_shared<test::FaultySource>(disk);
    faulty->failSectors(6000, 1);
    TDevice device{tarvik::test::Engine(), faulty};
    test::SetUpTestDisk(device, 20'000);
    device.Cache->SetEnabled(false);
    TDriveList drives{FatDriveClass()};

    std::string error;
    testing::internal::CaptureStderr();
    const auto result = cli::RunLostDriveSearch(device, drives, "disk.img", "", &error);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->End, TLostDriveSearchEnd::ReadFailed);
    EXPECT_EQ(cli::ExitCodeOf(*result), 1);
    EXPECT_NE(err.find("disk.img: sector 6000 cannot be read"), std::string::npos) << err;
    ASSERT_EQ(drives.Count(), 1);
    EXPECT_EQ(drives.Items(0)->StartSector, 3000u);
    EXPECT_STREQ(cli::HowFound(*drives.Items(0)), "boot sector");
    EXPECT_FALSE(device.Cache->Enabled());
    EXPECT_FALSE(device.CacheActive);
    EXPECT_EQ(device.ReadAhead, 4096u);  // a whole 2 MiB line, not measured
}

}  // namespace
}  // namespace tarvik
