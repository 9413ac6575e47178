// Folder paths of deleted files on a real volume (tests/fixtures/ntfs-folders.sh): files in a
// live folder, in deleted folders two levels deep and in a folder whose record was taken
// since, checked against the paths The Sleuth Kit's fls -rdp prints for the same records;
// and --keep-folders writing that tree, each file as icat reads its record.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace tarvik::test;
namespace fs = std::filesystem;

namespace {

#define NEED_VOLUME(v)                                      \
    std::string why;                                        \
    const ExpectedVolume v = expectedVolume("ntfs-folders", &why); \
    if (v.image.empty()) GTEST_SKIP() << why;

}  // namespace

TEST(NtfsFolders, PathsMatchTheSleuthKit) {
    NEED_VOLUME(v);
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::map<std::uint64_t, std::string> paths;  // record -> path
    std::map<std::string, std::string> byName;
    for (const auto& o : jsonLines(scan.out)) {
        paths[o["record"].get<std::uint64_t>()] = o["path"].get<std::string>();
        byName[o["name"].get<std::string>()] = o["path"].get<std::string>();
    }
    EXPECT_EQ(byName.at("d1.txt"), "top/mid/deep/d1.txt");
    EXPECT_EQ(byName.at("gone.txt"), "live/gone.txt");
    EXPECT_EQ(byName.at("orphan.txt"), "$OrphanFiles/orphan.txt");

    const std::string fls = toolOutput("fls -rdp '" + v.image.string() + "'");
    if (fls.empty()) GTEST_SKIP() << "no fls (sleuthkit) to cross-check";
    const std::regex line(R"(^-/r \* ([0-9]+)-[0-9-]+:\t(.*)$)");
    std::istringstream lines(fls);
    std::string text;
    std::size_t compared = 0;
    while (std::getline(lines, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const auto found = paths.find(std::stoull(m[1].str()));
        if (found == paths.end()) continue;  // fls's unnamed orphans: records without a file
        EXPECT_EQ(found->second, m[2].str());
        ++compared;
    }
    EXPECT_EQ(compared, v.deleted.size());
}

TEST(NtfsFolders, KeepFoldersWritesTheTree) {
    NEED_VOLUME(v);
    const auto scan = runCli({"ntfs-scan", "--json", v.image.string()});
    TempDir out;
    const auto r = runCli({"ntfs-recover", v.image.string(), "--out", out.path().string(), "--keep-folders"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::size_t files = 0;
    for (const auto& o : jsonLines(scan.out)) {
        const auto name = o["name"].get<std::string>();
        SCOPED_TRACE(name);
        const fs::path written = out / o["path"].get<std::string>();
        ASSERT_TRUE(fs::is_regular_file(written));
        const auto bytes = readFile(written);
        EXPECT_TRUE(bytes == readFile(v.expected / name));
        const std::string icat =
            toolOutput("icat '" + v.image.string() + "' " + std::to_string(o["record"].get<std::uint64_t>()));
        if (!icat.empty()) {
            EXPECT_TRUE(std::vector<std::uint8_t>(icat.begin(), icat.end()) == bytes) << "icat differs";
        }
        ++files;
    }
    EXPECT_EQ(files, v.deleted.size());
    std::size_t inTree = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.path())) inTree += e.is_regular_file();
    EXPECT_EQ(inTree, files);  // nothing else written, and nothing outside the folder

    // Without the option the files lie side by side, as before.
    TempDir flat;
    const auto f = runCli({"ntfs-recover", v.image.string(), "--out", flat.path().string()});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    for (const auto& [name, size] : v.deleted) EXPECT_EQ(fs::file_size(flat / name), size);
}
