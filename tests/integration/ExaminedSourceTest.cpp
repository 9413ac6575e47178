// Nothing the program writes may land on what it recovers from. Each writer of tarvik-cli
// is run on a copy of a real image that is named like a file the image holds, saved into the
// image's own folder with replacing allowed; then through a symbolic link to the image, and
// with a link or a hard link to the image waiting in the target folder. The image must come
// out byte-identical, and the refused target be named. A folder on a loop device of the image
// (mounted read-write with ntfs-3g) is refused before anything is written.
#include "TestSupport.h"

#include "platform/ByteSource.h"
#include "platform/ExaminedSources.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

struct Writer {
    const char* label;
    const char* fixture;
    const char* heldName;    // a file on the image; the image is given this name
    const char* otherFile;   // another file of the image, which must still be saved
    std::function<std::vector<std::string>(const std::string& source, const std::string& out)> command;
};

const Writer kWriters[] = {
    {"ntfs_recover", "ntfs-deleted-files", "note.txt", "README",
     [](const std::string& source, const std::string& out) {
         return std::vector<std::string>{"ntfs-recover", source, "--out", out, "--overwrite", "all"};
     }},
    {"save_live", "fat16-volume", "HELLO.TXT", "KEEP.BIN",
     [](const std::string& source, const std::string& out) {
         return std::vector<std::string>{"save", source, "--all", "--out", out, "--overwrite", "all"};
     }},
    {"save_deleted", "fat16-volume", "_AP.BIN", "DOCS",
     [](const std::string& source, const std::string& out) {
         return std::vector<std::string>{"save", source, "--deleted", "--all", "--out", out, "--overwrite", "all"};
     }},
};

// How the image is reached: the place the command writes its file of the image's name is
// the image itself, a link to it, or a hard link to it.
enum class Route { ImageInTargetFolder, SourceThroughSymlink, SymlinkInTargetFolder, HardLinkInTargetFolder };

const std::pair<Route, const char*> kRoutes[] = {
    {Route::ImageInTargetFolder, "image_in_target_folder"},
    {Route::SourceThroughSymlink, "source_through_symlink"},
    {Route::SymlinkInTargetFolder, "symlink_in_target_folder"},
    {Route::HardLinkInTargetFolder, "hard_link_in_target_folder"},
};

class WriterOntoSource : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(WriterOntoSource, LeavesTheImageAsItWasAndNamesTheRefusedTarget) {
    const Writer& writer = kWriters[std::get<0>(GetParam())];
    const Route route = kRoutes[std::get<1>(GetParam())].first;
    std::string why;
    const fs::path fixture = fixtureImage(writer.fixture, &why);
    if (fixture.empty()) GTEST_SKIP() << why;

    TempDir dir;
    fs::path image = dir / writer.heldName;
    fs::path source = image;
    fs::path out = dir.path();
    switch (route) {
    case Route::ImageInTargetFolder: break;
    case Route::SourceThroughSymlink:
        source = dir / "image-link";
        fs::create_symlink(image.filename(), source);
        break;
    case Route::SymlinkInTargetFolder:
    case Route::HardLinkInTargetFolder:
        image = source = dir / "disk.img";
        out = dir / "out";
        fs::create_directory(out);
        break;
    }
    fs::copy_file(fixture, image);
    if (route == Route::SymlinkInTargetFolder) fs::create_symlink(image, out / writer.heldName);
    if (route == Route::HardLinkInTargetFolder) fs::create_hard_link(image, out / writer.heldName);
    const std::uint64_t before = fileHash(image);

    const CommandResult run = runCli(writer.command(source.string(), out.string()));

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot create " + (out / writer.heldName).string() + ": it is the source being examined"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fileHash(image), before) << "the image was changed";
    EXPECT_TRUE(fs::exists(out / writer.otherFile)) << "the other files are still saved\n" << run.err;
    if (route == Route::SymlinkInTargetFolder) {
        EXPECT_TRUE(fs::is_symlink(out / writer.heldName));
    }
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename().string().rfind(".tarvik-", 0), std::string::npos)
            << "a temporary file was left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterOntoSource,
                         ::testing::Combine(::testing::Range(0, int(std::size(kWriters))),
                                            ::testing::Range(0, int(std::size(kRoutes)))),
                         [](const auto& info) {
                             return std::string(kWriters[std::get<0>(info.param)].label) + "_" +
                                    kRoutes[std::get<1>(info.param)].second;
                         });

// The NTFS partition of a partitioned image on a loop device of its own, mounted read-write
// with ntfs-3g: the folder a careless user would save into.
class MountedPartitionOfTheSource : public ::testing::Test {
protected:
    TempDir dir;
    fs::path image;
    fs::path mount;
    std::vector<std::string> loops;

    std::string attach(const std::string& options) {
        int code = 0;
        const std::string loop = toolLine("losetup -f --show " + options + " '" + image.string() + "' 2>/dev/null", &code);
        if (code != 0 || loop.rfind("/dev/loop", 0) != 0) return "";
        loops.push_back(loop);
        return loop;
    }

    void SetUp() override {
        if (!runningAsRoot()) GTEST_SKIP() << "loop devices and mounts need root";
        std::string why;
        const fs::path fixture = fixtureImage("disk-mbr-fat-ntfs", &why);
        if (fixture.empty()) GTEST_SKIP() << why;
        image = dir / "disk.img";
        fs::copy_file(fixture, image);
        // The logical NTFS partition starts at sector 22528 and holds 32768 sectors.
        partition = attach("-o " + std::to_string(22528 * 512) + " --sizelimit " + std::to_string(32768 * 512));
        if (partition.empty()) GTEST_SKIP() << "losetup cannot attach " << image;
        mount = dir / "mnt";
        fs::create_directory(mount);
        int code = 0;
        toolLine("ntfs-3g -o no_def_opts,silent '" + partition + "' '" + mount.string() + "' 2>&1", &code);
        if (code != 0) {
            fs::remove(mount);
            mount.clear();
            GTEST_SKIP() << "ntfs-3g cannot mount " << partition;
        }
    }
    void TearDown() override {
        int code = 0;
        if (!mount.empty()) toolLine("umount '" + mount.string() + "'", &code);
        for (const auto& loop : loops) toolLine("losetup -d '" + loop + "'", &code);
    }
    std::string partition;
};

TEST_F(MountedPartitionOfTheSource, IsRefusedAsTargetBeforeAnythingIsWritten) {
    const std::string disk = attach("-r");
    ASSERT_FALSE(disk.empty());
    const fs::path target = mount / "recovered";
    const std::uint64_t before = fileHash(image);
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"the mounted partition's own device", {"ntfs-recover", partition, "--out", target.string()}},
        {"a loop device of the whole disk", {"save", disk, "--all", "--out", target.string()}},
        {"the disk image itself", {"save", image.string(), "--all", "--out", target.string()}},
    };
    for (const auto& [what, arguments] : runs) {
        SCOPED_TRACE(what);
        const CommandResult run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(target.string() + " lies on "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("saving onto the disk you are recovering from overwrites the data you want back"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(target)) << "the target folder was made on the examined disk";
    }
    int code = 0;
    toolLine("umount '" + mount.string() + "'", &code);
    mount.clear();
    EXPECT_EQ(fileHash(image), before);
}

// A device scan opens every disk only to list it: saving onto one of them stays possible
// until it is opened as the source being examined.
TEST_F(MountedPartitionOfTheSource, AListedDeviceIsNoExaminedOne) {
    std::string error;
    auto listed = tarvik::platform::openFileSource(partition, &error, tarvik::platform::SourceUse::Listed);
    ASSERT_TRUE(listed) << error;
    EXPECT_EQ(tarvik::platform::RefusalForTargetFolder((mount / "out").string()), std::nullopt);
    auto examined = tarvik::platform::openFileSource(partition, &error);
    ASSERT_TRUE(examined) << error;
    EXPECT_NE(tarvik::platform::RefusalForTargetFolder((mount / "out").string()), std::nullopt);
}

}  // namespace
