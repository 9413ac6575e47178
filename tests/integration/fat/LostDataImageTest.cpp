// The lost-data search on FAT16 and FAT32 volumes (one of 4,096-byte sectors) that mkfs.fat
// formatted again after mtools filled them (tests/fixtures/quick-formatted-content.sh): the
// folders that were in the root come back as lost folders whose trees hold the original names and bytes (and, with
// --deleted, the deleted file of one of them), the root's files of known types are found by
// their first cluster, with --estimate-sizes they are saved
// byte-identical, and PhotoRec, where it is installed, recovers no file that the search
// misses. The images are never changed.
#include "FixtureImageTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    const auto b = readFile(file);
    return {b.begin(), b.end()};
}

// path -> bytes of every file below top (folders as their path with "/").
std::map<std::string, std::string> filesBelow(const fs::path& top) {
    std::map<std::string, std::string> files;
    if (!fs::exists(top)) return files;
    for (const auto& e : fs::recursive_directory_iterator(top))
        files[fs::relative(e.path(), top).string() + (e.is_directory() ? "/" : "")] =
            e.is_regular_file() ? bytesOf(e.path()) : "";
    return files;
}

class QuickFormatted : public FixtureImageTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { UseFixture(GetParam()); }
    // The bytes of every file saved by save --lost --all with the extra arguments.
    std::map<std::string, std::string> savedLost(const std::string& folder, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"save", "--lost", "--all", "--out", (temp / folder).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
        return filesBelow(temp / folder);
    }
};

TEST_P(QuickFormatted, TheOldFoldersAreLostFoldersWithTheirNames) {
    const auto r = cli({"lost", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("lost-data search of clusters 2 to "), std::string::npos) << r.err;
    std::vector<std::string> folders;
    std::set<std::string> extensions;
    for (const auto& row : jsonLines(r.out)) {
        const std::string name = row["name"];
        EXPECT_TRUE(row.contains("cluster") && row.contains("type_name") && row.contains("deleted")) << row.dump();
        if (row["found_as"] == "folder") {
            EXPECT_EQ(row["kind"], "folder");
            EXPECT_EQ(name, "cluster " + std::to_string(row["cluster"].get<int>()));
            folders.push_back(name);
        } else {
            EXPECT_EQ(row["found_as"], "file") << name;
            extensions.insert(row["extension"].get<std::string>());
        }
    }
    // DOCS and MEDIA were in the root; their subfolders are inside them, not beside them.
    ASSERT_EQ(folders.size(), 2u) << r.out;
    for (const char* e : {".JPG", ".PNG", ".ZIP", ".PDF", ".MP3"}) EXPECT_TRUE(extensions.count(e)) << e << "\n" << r.out;

    // The trees below the lost folders, as ls lists them, are the originals'.
    std::set<std::string> listed, original;
    const auto tree1 = cli({"ls", "--lost", "-r", "--json"});
    ASSERT_EQ(tree1.exitCode, 0) << tree1.err;
    for (const auto& row : jsonLines(tree1.out)) {
        const std::string path = row["path"];
        const auto slash = path.find('/');
        if (slash == std::string::npos) continue;  // the lost items themselves
        listed.insert(path.substr(slash + 1) + (row["kind"] == "folder" ? "/" : ""));
    }
    for (const char* top : {"DOCS", "MEDIA"})
        for (const auto& [path, bytes] : filesBelow(tree / top)) original.insert(path);
    EXPECT_EQ(listed, original);
}

TEST_P(QuickFormatted, SavedLostFoldersHoldTheOriginalBytes) {
    const auto saved = savedLost("plain");
    std::map<std::string, std::string> below;  // the saved trees, without their "cluster N/"
    for (const auto& [path, bytes] : saved)
        if (const auto slash = path.find('/'); slash != std::string::npos && slash + 1 < path.size())
            below[path.substr(slash + 1)] = bytes;
    for (const char* top : {"DOCS", "MEDIA"})
        for (const auto& [path, bytes] : filesBelow(tree / top)) {
            ASSERT_TRUE(below.count(path)) << path;
            EXPECT_TRUE(below.at(path) == bytes) << path;
        }
    // The root's typed files start lost files of the default size, cut where something else
    // holds the clusters: each holds the whole original.
    for (const auto& [name, bytes] : filesBelow(tree / "root")) {
        if (name == "NOTES.TXT") continue;  // text has no signature
        bool found = false;
        for (const auto& [path, got] : saved)
            found = found || (path.rfind("cluster ", 0) == 0 && path.find('/') == std::string::npos &&
                              got.size() >= bytes.size() && got.size() <= 1474560 &&
                              got.compare(0, bytes.size(), bytes) == 0);
        EXPECT_TRUE(found) << name;
    }
}

TEST_P(QuickFormatted, EstimatedSizesGiveTheRootFilesWhole) {
    const auto saved = savedLost("estimated", {"--estimate-sizes"});
    std::set<std::string> whole;
    for (const auto& [path, bytes] : saved)
        if (path.find('/') == std::string::npos) whole.insert(bytes);
    for (const auto& [name, bytes] : filesBelow(tree / "root")) {
        if (name == "NOTES.TXT") continue;
        EXPECT_TRUE(whole.count(bytes)) << name << " is not among the lost files saved whole";
    }
}

TEST_P(QuickFormatted, CatAndFindWorkOnTheLostTree) {
    auto r = cli({"find", "--lost", "Summer*", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto hits = jsonLines(r.out);
    ASSERT_EQ(hits.size(), 1u) << r.out;
    const std::string path = hits[0]["path"];
    EXPECT_EQ(path.rfind("Lost/cluster ", 0), 0u) << path;
    r = cli({"cat", "--lost", path.substr(std::string("Lost/").size())});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == bytesOf(tree / "MEDIA" / "2023" / "Summer holiday.jpg"));
    // Without --lost the Lost tree says how to fill it.
    r = cli({"ls", "Lost"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("add --lost"), std::string::npos) << r.err;
    r = cli({"lost", "--clusters", "1:5"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--clusters 1:5: the source has clusters 2 to "), std::string::npos) << r.err;
    // A range without the folders' clusters finds none of them; --no-files finds no files.
    r = cli({"lost", "--no-files", "--json"});
    for (const auto& row : jsonLines(r.out)) EXPECT_NE(row["found_as"], "file");
}

// DOCS held GONE.TXT, deleted before the format: the lost folder lists it, and ls, cat and
// save reach it, with --deleted only, as the Deleted tree shows what the Root held.
TEST_P(QuickFormatted, DeletedItemsOfLostFoldersWithDeleted) {
    const auto deletedPaths = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args{"ls", "--lost", "-r", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> paths;
        for (const auto& row : jsonLines(r.out))
            if (row["deleted"] == true) paths.push_back(row["path"]);
        return paths;
    };
    EXPECT_TRUE(deletedPaths({}).empty());
    const auto paths = deletedPaths({"--deleted"});
    ASSERT_EQ(paths.size(), 1u);
    const std::string& path = paths[0];
    EXPECT_EQ(path.substr(path.size() - std::string("ONE.TXT").size()), "ONE.TXT") << path;
    const std::string original = bytesOf(tree / "deleted" / "GONE.TXT");
    auto r = cli({"cat", "--lost", "--deleted", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == original);
    r = cli({"cat", "--lost", path});
    EXPECT_NE(r.exitCode, 0);
    r = cli({"save", "--lost", "--deleted", path, "--out", (temp / "gone").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto saved = filesBelow(temp / "gone");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.begin()->second == original);
}

// What PhotoRec brings back whole, the lost-data search brings back too.
TEST_P(QuickFormatted, RecoversWhatPhotoRecRecovers) {
    if (toolOutput("command -v photorec").empty()) GTEST_SKIP() << "photorec (testdisk) is not installed";
    const fs::path work = temp / "photorec";
    fs::create_directories(work);
    toolOutput("cd '" + work.string() + "' && photorec /d '" + (work / "recup").string() + "' /cmd '" +
               image.string() + "' search");
    std::set<std::string> theirs, ours;
    for (const auto& [path, bytes] : filesBelow(work)) theirs.insert(bytes);
    // The lost folders' live items, then their deleted ones.
    for (const auto& [path, bytes] : savedLost("ours", {"--estimate-sizes"})) ours.insert(bytes);
    for (const auto& [path, bytes] : savedLost("ours-deleted", {"--estimate-sizes", "--deleted"})) ours.insert(bytes);
    std::ostringstream table;
    int theirCount = 0, ourCount = 0;
    for (const auto& [path, bytes] : filesBelow(tree)) {
        if (path.back() == '/') continue;
        const bool t = theirs.count(bytes) > 0, o = ours.count(bytes) > 0;
        theirCount += t;
        ourCount += o;
        table << (t ? "photorec " : "         ") << (o ? "tarvik " : "       ") << path << "\n";
        if (t) {
            EXPECT_TRUE(o) << path << " is recovered whole by PhotoRec only";
        }
    }
    EXPECT_GE(ourCount, theirCount) << table.str();
    std::cout << "whole files: PhotoRec " << theirCount << ", tarvik " << ourCount << "\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P(MadeByMkfsFat, QuickFormatted,
                         ::testing::Values("fat16-quick-formatted", "fat32-quick-formatted", "fat16-4k-quick-formatted"),
                         [](const auto& info) {
                             std::string name(info.param);
                             name.erase(name.find("-quick"));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace tarvik::test
