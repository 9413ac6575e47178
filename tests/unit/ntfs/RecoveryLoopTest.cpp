/*
 * Tests RunRecovery by crafting an NTFS volume in memory that holds deleted-file records, handing
 * a list of items to it through ListHost, and checking the files written into a temporary folder
 * along with the returned summary. Fixture holds the volume, a fixed geometry, the folder, the
 * host and the stop flag. add() places a record and queues an item that points at it, and run()
 * wraps the volume bytes in a MemorySource. ListHost counts each Step call and keeps the summary
 * it is given. It can also set the stop flag or make later items vanish.
 */
#include "ntfs/RecoveryLoop.h"

#include "CraftedNtfs.h"
#include "TestSupport.h"

#include "ntfs/DeletedFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;
using tarvik::test::TempDir;
namespace fs = std::filesystem;

namespace {

class ListHost : public RecoveryHost {
public:
    std::vector<RecoveryItem> items;
    // Item returns nullopt for any index at or past this value, while ItemCount still reports the
    // full list, so the loop meets an item that has disappeared.
    std::size_t shrinkTo = SIZE_MAX;  // items from here on "no longer exist"
    bool ownNames = true;
    std::string folder;
    int steps = 0;
    // When set, the first Step raises the stop flag, so the loop sees a stop request right after
    // the first item it handles.
    std::atomic<bool>* stopAfterFirstStep = nullptr;
    std::optional<RecoverySummary> summary;

    std::size_t ItemCount() override { return items.size(); }
    std::optional<RecoveryItem> Item(std::size_t i) override {
        if (i >= items.size() || i >= shrinkTo) return std::nullopt;
        return items[i];
    }
    bool UseOwnNames() override { return ownNames; }
    std::string SaveFolder() override { return folder; }
    void Step() override {
        ++steps;
        if (stopAfterFirstStep) stopAfterFirstStep->store(true);
    }
    void Summary(const RecoverySummary& s) override { summary = s; }
};

struct Fixture {
    CraftedVolume volume{4096, 64};
    // run() passes this geometry straight to RunRecovery without scanning, so it has to agree with
    // the crafted volume's 4 KiB clusters and 1 KiB records.
    TNtfsGeometry geometry{1024, 4096, 512, 8};
    TempDir dir;
    ListHost host;
    std::atomic<bool> stop{false};

    Fixture() {
        // The MFT is one extent of 10 clusters starting at cluster 4 and holds 40 records.
        volume.setMft({{4, 10}}, 40);
        host.folder = dir.path().string();
    }
    void add(std::uint64_t index, const std::string& name, Bytes content, bool checked = true) {
        // Every record is named "n", so a file's name on disk can only come from its item.
        volume.placeRecord(index, deletedFileRecord(u"n", residentData(std::move(content))));
        // The item's fields are the checked flag, the caption, the name and the position, and the
        // caption is built from that same position.
        host.items.push_back({checked, PositionCaption(volume.recordPosition(index)), name, volume.recordPosition(index)});
    }
    RecoverySummary run() {
        platform::MemorySource source(volume.bytes());
        return RunRecovery(source, geometry, host, stop);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(NtfsRecoveryLoop, NamesAsFileIndexForTheCheckedItems) {
    Fixture f;
    f.add(16, "a.txt", {'a'});
    f.add(17, "b.txt", {'b'}, false);
    f.add(18, "c.txt", {'c'}, false);
    f.add(19, "d.txt", {'d'});
    // With own names off, a file is named File_ plus its index in the list. Unchecked items 1 and
    // 2 are skipped but keep their indices, so the files are File_0 and File_3, and Step runs once
    // for each of the two checked items.
    f.host.ownNames = false;
    const auto summary = f.run();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"File_0", "File_3"}));
    EXPECT_EQ(tarvik::test::readFile(f.dir / "File_3"), Bytes{'d'});
    EXPECT_EQ(summary.written, 2u);
    EXPECT_EQ(f.host.steps, 2);
    ASSERT_TRUE(f.host.summary);
    EXPECT_EQ(f.host.summary->written, 2u);
}

TEST(NtfsRecoveryLoop, OwnNamesAreMadeSafeAndTheLaterOfTwoWins) {
    Fixture f;
    f.add(16, "same.txt", {'1'});
    f.add(17, "same.txt", {'2'});
    f.add(18, "../escape.txt", {'3'});
    f.add(19, "/etc/passwd", {'4'});
    f.add(20, "..", {'5'});
    f.add(21, "", {'6'});
    f.run();
    // Each slash becomes an underscore ("/etc/passwd" gives "_etc_passwd"), ".." becomes "__" and
    // an empty name becomes "_". The second "same.txt" overwrites the first.
    EXPECT_EQ(f.files(), (std::vector<std::string>{".._escape.txt", "_", "__", "_etc_passwd", "same.txt"}));
    EXPECT_EQ(tarvik::test::readFile(f.dir / "same.txt"), Bytes{'2'});
    EXPECT_FALSE(fs::exists(f.dir.path().parent_path() / "escape.txt"));
}

TEST(NtfsRecoveryLoop, TheTypedPositionIsReadNotTheCaption) {
    Fixture f;
    f.volume.placeRecord(16, deletedFileRecord(u"n", residentData({'7'})));
    // The caption is only what the list shows; the position the scan found decides.
    f.host.items.push_back({true, "record sixteen", "typed", f.volume.recordPosition(16)});
    const auto summary = f.run();
    EXPECT_EQ(summary.written, 1u);
    EXPECT_TRUE(summary.failures.empty());
    EXPECT_EQ(tarvik::test::readFile(f.dir / "typed"), Bytes{'7'});
}

TEST(NtfsRecoveryLoop, FailuresAreSummedUpAndTheLoopGoesOn) {
    Fixture f;
    f.add(16, "ok1", {'1'});
    // This item has no position and its caption does not parse, so it fails and is reported under
    // its item name.
    f.host.items.push_back({true, "0x" "ZZ", "not a position", std::nullopt});
    // This is a plain record(...) with flag 1 rather than a deleted-file record. The loop rejects
    // it with "no longer a deleted file" when it reaches it through the position the caption
    // gives, since the item's own position is empty.
    f.volume.placeRecord(17, record({standardInformation(1, 2), fileName(u"x"), residentData({1})}, 1));
    f.host.items.push_back({true, PositionCaption(f.volume.recordPosition(17)), "reused", std::nullopt});
    f.add(18, "ok2", {'2'});
    const auto summary = f.run();
    EXPECT_EQ(summary.written, 2u);
    ASSERT_EQ(summary.failures.size(), 2u);
    EXPECT_EQ(summary.failures[0].name, "not a position");
    EXPECT_EQ(summary.failures[1].name, "reused");
    EXPECT_EQ(summary.failures[1].index, 2u);
    EXPECT_NE(summary.failures[1].reason.find("no longer a deleted file"), std::string::npos);
    // Step counts four because the failed items are stepped too, and failures[1].index is the
    // item's place in the list.
    EXPECT_EQ(f.host.steps, 4);
    EXPECT_EQ(f.files(), (std::vector<std::string>{"ok1", "ok2"}));
}

TEST(NtfsRecoveryLoop, StopsAtAStopRequestOrAVanishedItem) {
    Fixture f;
    f.add(16, "one", {'1'});
    f.add(17, "two", {'2'});
    f.add(18, "three", {'3'});
    // Only "one" is written before the stop request takes effect.
    f.host.stopAfterFirstStep = &f.stop;
    const auto stopped = f.run();
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(f.files(), (std::vector<std::string>{"one"}));

    Fixture g;
    g.add(16, "one", {'1'});
    g.add(17, "two", {'2'});
    // Item 1 vanishes, so the loop ends after writing the first file.
    g.host.shrinkTo = 1;
    const auto shrunk = g.run();
    EXPECT_EQ(shrunk.written, 1u);
    EXPECT_EQ(g.files(), (std::vector<std::string>{"one"}));
}
