// tarvik-cli devices: attached images in the table and as JSON Lines, the images it passes
// over named with the reason, and the usage errors.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace tarvik {
namespace {

std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

struct DevicesCommand : ::testing::Test {
    std::string disk, volume;
    void SetUp() override {
        std::string why;
        disk = test::fixtureImage("disk-mbr-fat16", &why).string();
        if (disk.empty()) GTEST_SKIP() << why;
        volume = test::fixtureImage("fat16-plain", &why).string();
        if (volume.empty()) GTEST_SKIP() << why;
    }
};

TEST_F(DevicesCommand, ListsTheAttachedImagesWithTheirSources) {
    const auto r = test::runCli({"devices", disk, volume});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("INDEX", 0), 0u);
    // The disk, and the drive letter of its FAT partition, whose source names the disk too.
    const auto diskLines = linesWith(r.out, disk);
    ASSERT_EQ(diskLines.size(), 2u) << r.out;
    EXPECT_NE(diskLines[1].find(disk + " (bytes from 1048576)"), std::string::npos) << diskLines[1];
    EXPECT_NE(diskLines[0].find("fixed disk #"), std::string::npos);
    EXPECT_NE(diskLines[0].find("(24.00 MB)"), std::string::npos);
    EXPECT_NE(diskLines[0].find(" physical "), std::string::npos);
    EXPECT_NE(diskLines[0].find(" 49152 "), std::string::npos);
    const auto volumeLines = linesWith(r.out, volume);
    ASSERT_EQ(volumeLines.size(), 1u) << r.out;
    EXPECT_NE(volumeLines[0].find("Windows drive "), std::string::npos);
    EXPECT_NE(volumeLines[0].find(" logical "), std::string::npos);
}

TEST_F(DevicesCommand, JsonGivesOneObjectPerDevice) {
    const auto r = test::runCli({"devices", "--json", disk, volume});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    int seen = 0;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        for (const char* key : {"index", "name", "kind", "access", "drive", "drive_number", "sectors", "bytes_per_sector",
                                "read_ahead", "source"})
            EXPECT_TRUE(j.contains(key)) << key << " in " << line;
        if (j["source"] == disk) {
            ++seen;
            EXPECT_EQ(j["access"], "physical");
            EXPECT_EQ(j["kind"], "fixed");
            EXPECT_EQ(j["sectors"], 49152);
            EXPECT_EQ(j["bytes_per_sector"], 512);
            EXPECT_EQ(j["partitioned"], true);
            EXPECT_GE(j["drive_number"].get<int>(), 0x80);
        }
        if (j["source"] == volume) {
            ++seen;
            EXPECT_EQ(j["access"], "logical");
            EXPECT_EQ(j["sectors"], 32768);
            EXPECT_EQ(j["drive"].get<std::string>().size(), 2u);
        }
    }
    EXPECT_EQ(seen, 2);
}

TEST(DevicesCommandUsage, BadImageOrPolicyExitsWithTwo) {
    const auto missing = test::runCli({"devices", "/nonexistent/image.img"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("/nonexistent/image.img"), std::string::npos);
    const auto policy = test::runCli({"--read-errors", "sometimes", "devices"});
    EXPECT_EQ(policy.exitCode, 2);
    EXPECT_NE(policy.err.find("--read-errors"), std::string::npos);
}

TEST_F(DevicesCommand, AnImageThatIsNotListedIsNamedWithTheReason) {
    std::string why;
    const std::string ntfs = test::fixtureImage("ntfs-empty-labelled", &why).string();
    if (ntfs.empty()) GTEST_SKIP() << why;
    test::TempDir dir;
    test::writeFile(dir / "empty.img", {});
    test::writeFile(dir / "short.img", std::vector<std::uint8_t>(100, 0));
    const struct {
        std::string image;
        int code;
        std::string reason;
    } cases[] = {
        {(dir / "empty.img").string(), 2, "the image is empty (0 bytes)"},
        {(dir / "short.img").string(), 2, "the image holds 100 bytes, less than one 512-byte sector"},
        {ntfs, 1, "its NTFS volume is not one the device list holds (disks and FAT volumes)"},
    };
    for (const auto& c : cases) {
        // The listed image beside it is still listed.
        const auto r = test::runCli({"devices", c.image, volume});
        EXPECT_EQ(r.exitCode, c.code) << c.image;
        EXPECT_NE(r.err.find("tarvik-cli devices: " + c.image + ": not listed: " + c.reason), std::string::npos)
            << r.err;
        EXPECT_EQ(linesWith(r.out, volume).size(), 1u) << r.out;
        EXPECT_TRUE(linesWith(r.out, c.image).empty()) << r.out;
    }
}

}  // namespace
}  // namespace tarvik
