// tarvik-cli save on the FAT folders disk (mkfs.fat and mtools, fixtures/fat-folders.sh): paths
// of different trees in one command, each read from its own tree whatever its neighbours
// name; refusals counted as failed; files and folders counted apart in the summary.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

std::string textOf(const fs::path& file) {
    const auto bytes = readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST(SaveCommand, EachPathIsReadFromItsOwnTreeInEitherOrder) {
    std::string why;
    const fs::path image = fixtureImage("fat-folders", &why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::string deleted = runCli({"cat", image.string(), "Deleted/deleted-contiguous.txt"}).out;
    const std::string readme = runCli({"cat", image.string(), "Docs/README.TXT"}).out;
    ASSERT_FALSE(deleted.empty());
    ASSERT_FALSE(readme.empty());
    const std::vector<std::vector<std::string>> orders = {{"Deleted/deleted-contiguous.txt", "Docs"},
                                                          {"Docs", "Deleted/deleted-contiguous.txt"}};
    for (const auto& paths : orders) {
        SCOPED_TRACE(paths.front());
        TempDir dir;
        std::vector<std::string> args = {"save", image.string(), "--out", dir.path().string()};
        args.insert(args.end(), paths.begin(), paths.end());
        const CommandResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(textOf(dir / "deleted-contiguous.txt"), deleted);
        EXPECT_EQ(textOf(dir / "Docs" / "README.TXT"), readme);
        EXPECT_TRUE(fs::exists(dir / "Docs" / "Old" / "notes.txt"));
        // The Docs of Root, not the Deleted tree's view of it (which holds its deleted items only).
        EXPECT_NE(r.err.find("5 written, 0 skipped, 0 failed into " + dir.path().string() + " (2 folders made)"),
                  std::string::npos)
            << r.err;
    }
}

TEST(SaveCommand, PathsThatNameNothingCountAsFailed) {
    std::string why;
    const fs::path image = fixtureImage("fat-folders", &why);
    if (image.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const CommandResult r = runCli({"save", image.string(), "--out", dir.path().string(), "--json", "Lost/cluster 2",
                                    "Docs/README.TXT", "Deleted/nothing.txt"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::exists(dir / "README.TXT"));
    const auto lines = jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    const auto& summary = lines.back();
    EXPECT_EQ(summary["result"], "summary");
    EXPECT_EQ(summary["written"], 1);
    EXPECT_EQ(summary["failed"], 2);
    EXPECT_NE(r.err.find("failed Lost/cluster 2: the Lost folder is filled by the lost-data search"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("failed Deleted/nothing.txt: no item nothing.txt below Deleted"), std::string::npos) << r.err;
}

// reused-victim was deleted and 12% of its clusters given to reuser.bin since: it is saved as
// asked, with a warning that names the free share and --fat-mode free, and exit code 1.
TEST(SaveCommand, ADeletedFilePartlyInUseIsSavedWithAWarning) {
    std::string why;
    const fs::path image = fixtureImage("fat-folders", &why);
    if (image.empty()) GTEST_SKIP() << why;
    TempDir dir;
    CommandResult r = runCli({"save", image.string(), "--deleted", "--out", dir.path().string(), "reused-victim", "_ONE.TXT"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(fs::exists(dir / "reused-victim"));
    EXPECT_NE(r.err.find("warning: reused-victim: only 88% of its clusters are free"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--fat-mode free reads only the free clusters"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning: _ONE.TXT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 written, 1 of them with a warning, 0 skipped, 0 failed"), std::string::npos) << r.err;

    r = runCli({"save", image.string(), "--deleted", "--out", (dir / "json").string(), "--json", "reused-victim"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_NE(lines[0]["warning"].get<std::string>().find("88%"), std::string::npos);
    EXPECT_EQ(lines[1]["warned"], 1);

    // Read over the free clusters only, there is nothing to warn of.
    r = runCli({"save", image.string(), "--deleted", "--fat-mode", "free", "--out", (dir / "free").string(),
                "reused-victim"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

}  // namespace
