// Deleted folders and files on a disk made by mkfs.fat and mtools
// (tests/fixtures/fat-deleted-folders.sh): a deleted folder whose clusters lie between those
// of a live folder lists every entry and saves its files byte for byte, where The Sleuth
// Kit's fls lists only what its first cluster holds; a deleted file whose neighbour clusters
// are live comes back whole over the free clusters only (as icat reads it, where consecutive
// clusters bring a live file's bytes); and the share of each deleted file's clusters still
// free tells the whole from the half-overwritten. A deleted folder whose next cluster lies
// beyond more free clusters than one window reads is found after its own files.
#include "FixtureImageTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPartitionStarts[] = {2048, 34816};

// The deleted folders that grew between another folder's clusters, with their originals.
struct GrownFolder {
    int drive;
    const char* folder;
    const char* originals;  // below IMAGE.tree
};
constexpr GrownFolder kGrownFolders[] = {{0, "Album", "deleted/p1/Album"}, {1, "Many", "deleted/p2/Many"}};

std::map<std::string, long long> filesBelow(const fs::path& top) {
    std::map<std::string, long long> files;
    for (const auto& e : fs::recursive_directory_iterator(top))
        if (e.is_regular_file()) files[fs::relative(e.path(), top).string()] = static_cast<long long>(e.file_size());
    return files;
}

struct DeletedFoldersImage : FixtureImageTest {
    void SetUp() override { UseFixture("fat-deleted-folders"); }
    // name -> row of the deleted items directly in a folder of the Deleted tree.
    std::map<std::string, nlohmann::json> deletedIn(int drive, const std::string& folder,
                                                    std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"ls", "--drive", std::to_string(drive), "--deleted", "--json"};
        if (!folder.empty()) args.push_back(folder);
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, nlohmann::json> rows;
        for (const auto& row : jsonLines(r.out))
            if (row["deleted"].get<bool>()) rows[row["name"].get<std::string>()] = row;
        return rows;
    }
    // How many deleted entries fls -rdp lists below a folder of the partition.
    int flsCountBelow(int drive, const std::string& folder) {
        const std::string fls =
            toolOutput("fls -rdp -o " + std::to_string(kPartitionStarts[drive]) + " '" + image.string() + "'");
        int count = 0;
        std::istringstream in(fls);
        for (std::string l; std::getline(in, l);)
            if (l.find(":\t" + folder + "/") != std::string::npos) ++count;
        return count;
    }
};

TEST_F(DeletedFoldersImage, AFolderBetweenAnotherFoldersClustersListsEveryEntryWhereTheSleuthKitStopsEarly) {
    const bool haveFls = !toolOutput("command -v fls").empty();
    for (const auto& f : kGrownFolders) {
        SCOPED_TRACE(f.folder);
        const auto rows = deletedIn(f.drive, f.folder);
        std::map<std::string, long long> listed;
        for (const auto& [name, row] : rows)
            if (row["kind"] == "file") listed[name] = row["size"].get<long long>();
        std::map<std::string, long long> expected;
        for (const auto& e : fs::directory_iterator(tree / f.originals))
            if (e.is_regular_file()) expected[e.path().filename().string()] = static_cast<long long>(e.file_size());
        EXPECT_EQ(listed, expected);
        // Off, the folder ends with its first cluster, as it does for fls.
        const auto firstOnly = deletedIn(f.drive, f.folder, {"--no-folder-search"});
        EXPECT_LT(firstOnly.size(), rows.size() / 2);
        if (haveFls) {
            const int theirs = flsCountBelow(f.drive, f.folder);
            std::cout << "[ deleted folder " << f.folder << ": tarvik lists " << rows.size() << " items, "
                      << firstOnly.size() << " without the search; fls -rd " << theirs << " ]\n";
            EXPECT_LT(theirs, static_cast<int>(rows.size()));
            EXPECT_EQ(theirs, static_cast<int>(firstOnly.size()));
        }
    }
    // The subfolder found in a later cluster, with its file.
    const auto inner = deletedIn(0, "Album/Inner");
    EXPECT_EQ(inner.count("inner file.txt"), 1u);
}

TEST_F(DeletedFoldersImage, TheFolderSavesByteForByte) {
    for (const auto& f : kGrownFolders) {
        SCOPED_TRACE(f.folder);
        const fs::path out = temp / f.folder;
        const auto r = cli({"save", "--drive", std::to_string(f.drive), "--deleted", "--out", out.string(), f.folder});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const fs::path saved = out / f.folder;
        EXPECT_EQ(filesBelow(saved), filesBelow(tree / f.originals));
        for (const auto& [path, size] : filesBelow(tree / f.originals))
            EXPECT_TRUE(readFile(saved / path) == readFile(tree / f.originals / path)) << path;
    }
}

TEST_F(DeletedFoldersImage, AFileBetweenLiveClustersComesBackOverTheFreeClustersOnly) {
    const fs::path original = tree / "deleted/p1/Scatter/scattered.bin";
    auto r = cli({"cat", "--deleted", "--fat-mode", "free", "Scatter/scattered.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::vector<std::uint8_t>(r.out.begin(), r.out.end()) == readFile(original));
    r = cli({"cat", "--deleted", "Scatter/scattered.bin"});  // consecutive: a live file's cluster inside
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(std::vector<std::uint8_t>(r.out.begin(), r.out.end()) == readFile(original));
    r = cli({"save", "--deleted", "--fat-mode", "free", "--out", temp.path().string(), "Scatter/scattered.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(readFile(temp / "scattered.bin") == readFile(original));
    if (!toolOutput("command -v icat").empty()) {
        // icat, too, skips the clusters in use: "free clusters only" reads as it does.
        const std::string fls = toolOutput("fls -rdp -o 2048 '" + image.string() + "'");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(fls, m, std::regex(R"(\* (\d+):\tScatter/scattered\.bin)"))) << fls;
        const std::string theirs = toolOutput("icat -o 2048 '" + image.string() + "' " + m[1].str());
        EXPECT_EQ(theirs.size(), fs::file_size(original));
        EXPECT_TRUE(std::vector<std::uint8_t>(theirs.begin(), theirs.end()) == readFile(original));
    }
}

TEST_F(DeletedFoldersImage, TheRecoverableShareTellsWholeFromHalfTaken) {
    EXPECT_EQ(deletedIn(0, "Whole")["_hole.txt"]["recoverable"], 100);
    EXPECT_EQ(deletedIn(0, "Half")["half-reused.bin"]["recoverable"], 50);
    // Read consecutively, one of its three clusters is a live file's; over the free ones, none.
    EXPECT_EQ(deletedIn(0, "Scatter")["scattered.bin"]["recoverable"], 66);
    EXPECT_EQ(deletedIn(0, "Scatter", {"--fat-mode", "free"})["scattered.bin"]["recoverable"], 100);
    EXPECT_TRUE(deletedIn(0, "")["Album"]["recoverable"].is_null());
    const auto r = cli({"ls", "--deleted", "-r"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected :
         {"good 100%  Whole/_hole.txt", "good  50%  Half/half-reused.bin", "good  66%  Scatter/scattered.bin"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

// tests/fixtures/fat16-deleted-folder-far.sh: Far/ went on after 400 free clusters that none of
// its entries names, behind the data of the file whose entry closed its first cluster.
struct FarDeletedFolder : FixtureImageTest {
    void SetUp() override { UseFixture("fat16-deleted-folder-far"); }
};

TEST_F(FarDeletedFolder, ListsAndSavesEveryFileBeyondOtherFreeClusters) {
    const auto r = cli({"ls", "--deleted", "--json", "Far"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, long long> listed;
    for (const auto& row : jsonLines(r.out))
        if (row["kind"] == "file") listed[row["name"].get<std::string>()] = row["size"].get<long long>();
    EXPECT_EQ(listed, filesBelow(tree / "Far"));
    const fs::path out = temp / "saved";
    const auto saved = cli({"save", "--deleted", "--out", out.string(), "Far"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    for (const auto& [path, size] : filesBelow(tree / "Far"))
        EXPECT_TRUE(readFile(out / "Far" / path) == readFile(tree / "Far" / path)) << path;
}

}  // namespace
}  // namespace tarvik::test
