#include "ntfs/FolderTable.h"
#include "ntfs/RecoveryLoop.h"

#include "CraftedNtfs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;
namespace fs = std::filesystem;

namespace {

std::uint64_t ref(std::uint64_t record, std::uint16_t sequence) { return record | (std::uint64_t{sequence} << 48); }

// A folder record: sequence number, in use or deleted, name and parent reference.
Bytes folderRecord(std::uint16_t sequence, bool inUse, const std::u16string& name, std::uint64_t parent) {
    Bytes fn = fileName(name);
    putLE(fn, 0x18, parent, 8);
    Bytes r = record({standardInformation(1, 2), fn}, static_cast<std::uint16_t>(inUse ? 3 : 2));
    putLE(r, 0x10, sequence, 2);
    return r;
}

}  // namespace

TEST(FolderTable, PathsFollowLiveAndDeletedFoldersAndBreakAtReusedOnes) {
    FolderTable t;
    t.AddRecord(folderRecord(1, true, u"live", ref(5, 5)), 64);
    t.AddRecord(folderRecord(2, false, u"top", ref(5, 5)), 66);      // deleted: was sequence 1
    t.AddRecord(folderRecord(2, false, u"mid", ref(66, 1)), 67);
    t.AddRecord(folderRecord(2, true, u"newcomer", ref(5, 5)), 70);  // took a deleted folder's record
    t.AddRecord(folderRecord(3, false, u"a", ref(81, 3)), 80);       // a loop of damaged references
    t.AddRecord(folderRecord(3, false, u"b", ref(80, 3)), 81);
    t.AddRecord(record({standardInformation(1, 2), fileName(u"file")}, 1), 90);  // no folder
    EXPECT_EQ(t.Size(), 6u);
    const struct {
        const char* what;
        std::uint64_t parent;
        std::vector<std::string> path;
    } cases[] = {
        {"root", ref(5, 5), {}},
        {"live folder, its sequence", ref(64, 1), {"live"}},
        {"live folder, another sequence", ref(64, 2), {"$OrphanFiles"}},
        {"deleted folder, the sequence before its delete", ref(66, 1), {"top"}},
        {"deleted folder, its own sequence", ref(66, 2), {"top"}},
        {"two deleted levels", ref(67, 1), {"top", "mid"}},
        {"reused folder record", ref(70, 1), {"$OrphanFiles"}},
        {"never seen", ref(99, 1), {"$OrphanFiles"}},
        {"not a folder", ref(90, 1), {"$OrphanFiles"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.PathOf(c.parent), c.path);
    }
    const auto loop = t.PathOf(ref(80, 3));
    EXPECT_EQ(loop.front(), "$OrphanFiles");
    EXPECT_EQ(JoinPath({"top", "mid"}, "f.txt"), "top/mid/f.txt");
    EXPECT_EQ(JoinPath({}, "f.txt"), "f.txt");
}

// A streamed row waits only while a record not yet passed could still complete its path.
TEST(FolderTable, APathIsFinalOnceNoLaterRecordCanChangeIt) {
    FolderTable t;
    t.AddRecord(folderRecord(1, true, u"live", ref(5, 5)), 64);
    t.AddRecord(folderRecord(1, true, u"early", ref(200, 1)), 65);  // its folder comes later
    t.AddRecord(folderRecord(3, false, u"a", ref(81, 3)), 80);      // a loop of damaged references
    t.AddRecord(folderRecord(3, false, u"b", ref(80, 3)), 81);
    const struct {
        const char* what;
        std::uint64_t parent, passed;
        bool final;
    } cases[] = {
        {"root", ref(5, 5), 16, true},
        {"a folder met, below the root", ref(64, 1), 100, true},
        {"a folder met, another sequence (orphan for good)", ref(64, 7), 100, true},
        {"a record passed that is no folder", ref(90, 1), 100, true},
        {"a record not yet passed", ref(150, 1), 100, false},
        {"... once passed", ref(150, 1), 151, true},
        {"a folder whose own folder is not yet passed", ref(65, 1), 100, false},
        {"... once passed", ref(65, 1), 201, true},
        {"a loop", ref(80, 3), 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.PathIsFinal(c.parent, c.passed), c.final);
    }
}

TEST(FolderTable, FoldersBelowTheSaveFolderAreMadeSafe) {
    tarvik::test::TempDir dir;
    std::string error;
    const auto made = MakeFoldersBelow(dir.path().string(), {"..", "a/b", "$OrphanFiles"}, &error);
    ASSERT_TRUE(made) << error;
    EXPECT_EQ(*made, (dir / "__" / "a_b" / "$OrphanFiles").string());
    EXPECT_TRUE(fs::is_directory(*made));
    EXPECT_TRUE(MakeFoldersBelow(dir.path().string(), {"..", "a/b"}, &error));  // already there

    tarvik::test::writeFile(dir / "file", {1});
    EXPECT_FALSE(MakeFoldersBelow(dir.path().string(), {"file", "x"}, &error));
    EXPECT_NE(error.find("in the way"), std::string::npos) << error;
    fs::create_symlink("/tmp", dir / "link");
    EXPECT_FALSE(MakeFoldersBelow(dir.path().string(), {"link"}, &error));
}
