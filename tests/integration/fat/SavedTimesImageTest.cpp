// The times of files and folders saved from a FAT16 volume whose entries mtools wrote with
// chosen times (tests/fixtures/fat16-dated-files.sh): each saved item has the modified time
// and access date that The Sleuth Kit's fls -m reads from its entry, both read in the same
// local zone (one with summer time); --no-keep-times and the lost-data search's typed
// clusters leave the time of writing.
#include "FixtureImageTest.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

struct EntryTimes {
    std::time_t accessed = 0, modified = 0;
    bool folder = false;
};

struct SavedTimesImage : FixtureImageTest {
    void SetUp() override {
        UseFixture("fat16-dated-files");
        if (!image.empty() && toolOutput("command -v fls").empty()) GTEST_SKIP() << "fls (sleuthkit) is not installed";
    }

    // Path below the volume's root -> the entry's times as fls -m reads them (its body-file
    // columns: md5|name|inode|mode|uid|gid|size|atime|mtime|ctime|crtime).
    std::map<std::string, EntryTimes> flsTimes() {
        std::map<std::string, EntryTimes> times;
        std::istringstream in(toolOutput("fls -m / -r '" + image.string() + "'"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '|');) f.push_back(field);
            if (f.size() < 11 || f[1].find('$') != std::string::npos || f[1].find("(Volume Label") != std::string::npos)
                continue;
            std::string name = f[1].substr(1);
            if (const auto deleted = name.rfind(" (deleted)"); deleted != std::string::npos) name.erase(deleted);
            times[name] = {std::stoll(f[7]), std::stoll(f[8]), f[3].front() == 'd'};
        }
        return times;
    }
};

struct stat Stat(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

TEST_F(SavedTimesImage, SavedItemsHaveTheTimesFlsReadsFromTheirEntries) {
    const ScopedTimeZone zone(kCentralEurope);
    const auto theirs = flsTimes();
    ASSERT_EQ(theirs.size(), 6u);
    const fs::path out = temp / "out";
    ASSERT_EQ(cli({"save", "--all", "--out", out.string()}).exitCode, 0);
    ASSERT_EQ(cli({"save", "--deleted", "--all", "--out", (temp / "deleted").string()}).exitCode, 0);
    // Looked at by path before anything reads the folders, which would move their access times.
    for (const auto& [name, times] : theirs) {
        SCOPED_TRACE(name);
        const bool deleted = name.front() == '_';
        const struct stat st = Stat((deleted ? temp / "deleted" : out) / name);
        EXPECT_EQ(S_ISDIR(st.st_mode), times.folder);
        EXPECT_EQ(st.st_mtim.tv_sec, times.modified);
        EXPECT_EQ(st.st_atim.tv_sec, times.accessed);
    }
    // 2019-03-14 15:09:26 as the wall clock of Central Europe in winter, an hour before UTC.
    EXPECT_EQ(theirs.at("Docs/report.txt").modified, 1552572566);
    // Nothing beside what fls lists; the Deleted tree holds the live folders as well.
    std::size_t saved = 0;
    for (const fs::path top : {out, temp / "deleted"})
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string name = fs::relative(entry.path(), top).string();
            EXPECT_TRUE(theirs.count(name)) << name;
            ++saved;
        }
    EXPECT_EQ(saved, theirs.size() + 2);
}

TEST_F(SavedTimesImage, NoKeepTimesAndLostTypedClustersHaveTheTimeOfWriting) {
    const std::time_t before = std::time(nullptr);
    const fs::path now = temp / "now", lost = temp / "lost";
    ASSERT_EQ(cli({"save", "--all", "--no-keep-times", "--out", now.string()}).exitCode, 0);
    for (const char* name : {"Docs", "Docs/Old", "Docs/report.txt", "Docs/Old/notes.txt"}) {
        const struct stat st = Stat(now / name);
        EXPECT_GE(st.st_mtim.tv_sec, before) << name;
        EXPECT_GE(st.st_atim.tv_sec, before) << name;
    }
    const auto r = cli({"save", "--lost", "--all", "--out", lost.string()});
    EXPECT_NE(r.exitCode, 2) << r.err;
    std::size_t typed = 0;
    for (const auto& entry : fs::directory_iterator(lost)) {
        if (entry.path().extension() != ".PNG") continue;
        ++typed;
        EXPECT_GE(Stat(entry.path()).st_mtim.tv_sec, before) << entry.path();
    }
    EXPECT_EQ(typed, 1u) << r.err;
}

}  // namespace
}  // namespace tarvik::test
