// A FAT partition whose boot sector is gone (sfdisk's disk of disk-mbr-fat16.sh, the partition's
// first sector zeroed as a failed write leaves it): probe and drives name the image and say
// what to try, the lost-drive search.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(UnopenedVolume, ProbeAndDrivesNameTheImageAndSuggestTheSearch) {
    std::string why;
    const fs::path disk = test::fixtureImage("disk-mbr-fat16", &why);
    if (disk.empty()) GTEST_SKIP() << why;
    test::TempDir temp;
    const fs::path damaged = temp / "damaged-disk.img";
    fs::copy_file(disk, damaged);
    {
        std::fstream out(damaged, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(2048 * 512);
        const std::string zeros(512, '\0');
        out.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const std::string path = damaged.string();

    auto r = test::runCli({"probe", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("tarvik-cli probe: " + path + " volume 0: a FAT partition whose boot sector is damaged or gone; "
                         "tarvik-cli drives " + path + " --find-drives searches it for the volume"),
              std::string::npos)
        << r.err;

    r = test::runCli({"drives", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("tarvik-cli: " + path + ": drive 0 at sector 2048 cannot be opened; --find-drives searches it "
                         "for the volumes it holds\n"),
              std::string::npos)
        << r.err;
    // With the search asked for, the hint is not repeated.
    r = test::runCli({"drives", path, "--find-drives"});
    EXPECT_EQ(r.err.find("--find-drives searches"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarvik
