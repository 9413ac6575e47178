// The lost-data search on small FAT16 and FAT32 volumes whose folders grew into clusters far
// apart before mkfs.fat formatted them again (tests/fixtures/grown-folders-content.sh): folders
// of two and of three clusters, a long-name run across a cluster's edge, a full cluster followed
// by a file's text or random bytes, sub folders whose parent's second cluster was overwritten
// with zeros or random bytes. Through tarvik-cli ls --lost -r --json and save --lost --all:
// every file of the manifest (IMAGE.manifest.json) comes back under its own path below its lost
// folder ("cluster N", N the folder's first cluster) with its size and bytes, nothing else is
// listed below the lost folders, and nothing is claimed or written beyond the data area.
#include "FixtureImageTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFixtures[] = {"fat16-grown-folders", "fat32-grown-folders"};

// The top folders of the fixture, each made to show one way a directory grows.
struct Scenario {
    const char* folder;
    const char* shows;
};
constexpr Scenario kScenarios[] = {
    {"TWO", "a directory of two clusters far apart"},
    {"THREE", "a directory of three clusters far apart, a sub folder named in the third"},
    {"LONGNAME", "a long-name run across the edge of the first cluster"},
    {"FULLTEXT", "a full only cluster followed by a file's text"},
    {"FULLRAND", "a full only cluster followed by random bytes"},
    {"ZEROED", "a sub folder whose parent's second cluster is zeros"},
    {"NOISY", "a sub folder whose parent's second cluster is random bytes"},
    {"PAD", "a full first cluster followed by TWO's first cluster, a second cluster far away"},
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.folder; }

bool hasControlCharacters(const std::string& name) {
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::string topOf(const std::string& path) { return path.substr(0, path.find('/')); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class GrownFoldersImage : public FixtureImageTest {
protected:
    json manifest;

    void UseGrownFixture(const std::string& name) {
        UseFixture(name);
        if (image.empty()) return;
        std::ifstream in(image.string() + ".manifest.json");
        ASSERT_TRUE(in) << "no manifest beside " << image;
        manifest = json::parse(in);
    }
    std::uint64_t dataBytes() const { return manifest["geometry"]["data_bytes"].get<std::uint64_t>(); }

    // Where a manifest file is expected in the Lost tree: "cluster N/BELOW" at the top or below
    // another lost folder (a sub folder whose name was lost may be found inside its parent).
    static bool isWhereExpected(const std::string& path, const json& file) {
        const std::string tail = "cluster " + std::to_string(file["found_under"].get<int>()) + "/" +
                                 file["below"].get<std::string>();
        return path == tail ||
               (path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
                path[path.size() - tail.size() - 1] == '/');
    }
    // The files whose names the format left (their entries are in no wiped cluster).
    std::vector<json> namedFiles(const std::string& top = {}) const {
        std::vector<json> files;
        for (const auto& f : manifest["files"])
            if (!f["below"].is_null() && (top.empty() || topOf(f["path"].get<std::string>()) == top)) files.push_back(f);
        return files;
    }
    std::vector<json> listed() {
        const auto r = cli({"ls", "--lost", "-r", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return jsonLines(r.out);
    }
    // Why a listed file is not one of the volume's files; empty when it is.
    std::string junkReason(const json& row) const {
        const std::string name = row["name"], path = row["path"];
        const std::uint64_t size = row["size"];
        if (hasControlCharacters(name)) return "control characters in its name";
        if (size > dataBytes()) return "a size beyond the data area";
        if (path.find('/') == std::string::npos) return {};  // a lost file found by its type
        for (const auto& f : manifest["files"])
            if (nameOf(f["path"]) == name && f["size"].get<std::uint64_t>() == size) return {};
        return "no file of the volume has that name and size";
    }
};

class GrownFolders : public GrownFoldersImage,
                     public ::testing::WithParamInterface<std::tuple<const char*, Scenario>> {
protected:
    void SetUp() override { UseGrownFixture(std::get<0>(GetParam())); }
    const Scenario& scenario() const { return std::get<1>(GetParam()); }
    // The lost folders this scenario's directories can come back as: "cluster N" for every
    // directory cluster of the top folder and the folders below it.
    std::set<std::string> itsLostFolders() const {
        std::set<std::string> names;
        for (const auto& f : manifest["folders"])
            if (topOf(f["path"].get<std::string>()) == scenario().folder)
                for (const auto& c : f["clusters"]) names.insert("cluster " + std::to_string(c.get<int>()));
        return names;
    }
};

TEST_P(GrownFolders, ListsEveryFileUnderItsOwnPath) {
    const auto rows = listed();
    const auto files = namedFiles(scenario().folder);
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const json* found = nullptr;
        for (const auto& row : rows)
            if (row["kind"] == "file" && isWhereExpected(row["path"], f)) found = &row;
        if (!found) {
            ADD_FAILURE() << scenario().shows << ": " << f["path"] << " is not listed as cluster " << f["found_under"]
                          << "/" << f["below"].get<std::string>();
            continue;
        }
        EXPECT_EQ((*found)["size"], f["size"]) << f["path"];
    }
}

TEST_P(GrownFolders, ListsNoJunkBelowItsFolders) {
    const auto mine = itsLostFolders();
    std::set<std::string> folderNames;
    for (const auto& f : manifest["folders"]) folderNames.insert(nameOf(f["path"]));
    const std::regex lostName("cluster [0-9]+");
    int junk = 0;
    std::ostringstream shown;
    for (const auto& row : listed()) {
        const std::string path = row["path"];
        if (path.find('/') == std::string::npos || !mine.count(topOf(path))) continue;
        std::string why;
        if (row["kind"] == "folder") {
            if (!folderNames.count(row["name"]) && !std::regex_match(row["name"].get<std::string>(), lostName))
                why = "a folder the volume never had";
        } else {
            why = junkReason(row);
        }
        if (!why.empty() && junk++ < 10) shown << "  " << row.dump() << ": " << why << "\n";
    }
    EXPECT_EQ(junk, 0) << scenario().shows << ": junk below its lost folders, the first:\n" << shown.str();
}

std::string scenarioName(const ::testing::TestParamInfo<std::tuple<const char*, Scenario>>& info) {
    return std::string(std::get<0>(info.param)).substr(0, 5) + "_" + std::get<1>(info.param).folder;
}
INSTANTIATE_TEST_SUITE_P(GrownThenFormatted, GrownFolders,
                         ::testing::Combine(::testing::ValuesIn(kFixtures), ::testing::ValuesIn(kScenarios)), scenarioName);

// The whole volume: nothing beyond it, and the save brings every named file back.
class GrownVolume : public GrownFoldersImage, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { UseGrownFixture(GetParam()); }
};

TEST_P(GrownVolume, ListsNothingBeyondTheDataArea) {
    std::uint64_t sum = 0;
    int junk = 0;
    std::ostringstream shown;
    for (const auto& row : listed()) {
        if (row["kind"] != "file") continue;
        sum += row["size"].get<std::uint64_t>();
        if (const std::string why = junkReason(row); !why.empty() && junk++ < 10)
            shown << "  " << row.dump() << ": " << why << "\n";
    }
    EXPECT_LE(sum, dataBytes()) << "the listed sizes add up to more than the data area";
    EXPECT_EQ(junk, 0) << "junk in the Lost tree, the first:\n" << shown.str();
}

// save --lost --all writes every named file byte-identical where the listing puts it, and no
// more than the data area in all. It runs with its files limited to the data area's size, so
// that a save that would write beyond the volume stops at the first such file.
TEST_P(GrownVolume, SavesEveryFileByteIdenticalAndNoMoreThanTheDataArea) {
    const fs::path out = temp / "saved";
    int code = -1;
    // sh counts the limit in 512-byte blocks.
    toolOutput("ulimit -f " + std::to_string(dataBytes() / 512) + "; exec '" + std::string(TARVIK_CLI_PATH) + "' save '" +
                   image.string() + "' --lost --all --out '" + out.string() + "'",
               &code);
    EXPECT_TRUE(code == 0 || code == 1) << "save --lost --all ended with " << code
                                        << (code == -1 ? " (stopped: a file past the data area's size)" : "");
    std::uint64_t written = 0;
    std::map<std::string, fs::path> saved;  // path below the output folder -> file
    if (fs::exists(out))
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file()) {
                written += e.file_size();
                saved[fs::relative(e.path(), out).string()] = e.path();
            }
    EXPECT_LE(written, dataBytes()) << "save --lost --all wrote more than the data area";
    for (const auto& f : namedFiles()) {
        const auto at = std::find_if(saved.begin(), saved.end(), [&](const auto& s) { return isWhereExpected(s.first, f); });
        if (at == saved.end()) {
            ADD_FAILURE() << f["path"] << " is not saved as cluster " << f["found_under"] << "/" << f["below"].get<std::string>();
            continue;
        }
        EXPECT_TRUE(readFile(at->second) == readFile(tree / f["path"].get<std::string>())) << f["path"] << " saved as " << at->first;
    }
}

INSTANTIATE_TEST_SUITE_P(GrownThenFormatted, GrownVolume, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
}  // namespace tarvik::test
