// The FAT sample disk of `make run` (samples/fat-sample.img.xz, made by
// tests/fixtures/fat-sample.sh): it opens, lists its deleted files and gives them back.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

TEST(FatSample, DeletedFilesComeBack) {
    const fs::path packed = fs::path(TARVIK_SOURCE_DIR) / "samples" / "fat-sample.img.xz";
    if (!fs::exists(packed)) GTEST_SKIP() << "no " << packed;
    if (std::system("command -v xz >/dev/null 2>&1") != 0) GTEST_SKIP() << "xz is not installed";
    TempDir temp;
    const fs::path image = temp / "fat-sample.img";
    ASSERT_EQ(std::system(("xz -dc '" + packed.string() + "' > '" + image.string() + "'").c_str()), 0);
    const auto hash = fileHash(image);

    auto r = runCli({"ls", image.string(), "--deleted", "-r"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"Meeting minutes.txt", "Documents/old draft.txt", "Projects/Design/"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;

    const fs::path out = temp / "out";
    r = runCli({"save", image.string(), "--deleted", "--out", out.string(), "Meeting minutes.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    for (int i = 1; i <= 120; ++i)
        expected += "Meeting minutes, line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\n";
    const auto saved = readFile(out / "Meeting minutes.txt");
    EXPECT_TRUE(std::string(saved.begin(), saved.end()) == expected);
    EXPECT_EQ(fileHash(image), hash);
}

}  // namespace
}  // namespace tarvik::test
