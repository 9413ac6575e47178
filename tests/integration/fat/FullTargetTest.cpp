// Saving into a folder that runs out of room: the file that does not fit is named, and the
// files after it are still saved. The target is a 64 KiB tmpfs (needs root to mount).
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

TEST(FullTarget, AFileThatDoesNotFitIsNamedAndTheNextOnesAreSaved) {
    if (!runningAsRoot()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::string why;
    const fs::path image = fixtureImage("fat16-volume", &why);  // HELLO.TXT, DOCS/NUMBERS.TXT (288 KiB), KEEP.BIN
    if (image.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const fs::path small = dir / "small";
    fs::create_directory(small);
    int code = 0;
    toolOutput("mount -t tmpfs -o size=64k tmpfs '" + small.string() + "'", &code);
    if (code != 0) GTEST_SKIP() << "cannot mount a tmpfs here";

    const CommandResult run = runCli({"save", image.string(), "--all", "--out", small.string()});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Cannot save file NUMBERS.TXT. There is not enough free space"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(small / "HELLO.TXT"));
    EXPECT_TRUE(fs::exists(small / "KEEP.BIN")) << "the file after the one that did not fit is saved";
    EXPECT_FALSE(fs::exists(small / "DOCS" / "NUMBERS.TXT"));
    toolOutput("umount '" + small.string() + "'", &code);
    EXPECT_EQ(code, 0);
}

}  // namespace
