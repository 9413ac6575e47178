// The log names where on the disk the bytes lie that a FAT walk refuses: the folder entry
// left out, the FAT entry whose link leaves the volume or goes round; so does the reason a
// file's chain is cut short. The volume starts at device sector 63, so each place is counted
// from the disk's start, in its 512-byte sectors.
#include "FolderBuilder.h"
#include "fat/FatItems.h"
#include "fat/FatStream.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using fat::kAttrFolder;

constexpr std::uint32_t kStart = 63;

struct FatNoticePlaces : FatDriveFixture {
    TFATDirectory* root() { return static_cast<TFATDirectory*>(drive->RootFolder.get()); }

    // The first log line that starts with the place, or "" when none does.
    std::string LineAt(const std::string& place) const {
        for (const std::string& line : log.lines)
            if (line.rfind(place, 0) == 0) return line;
        return {};
    }
};

TEST_F(FatNoticePlaces, EntriesLeftOutAreNamedByTheirPlace) {
    Make(Floppy(), kStart);  // the root folder at volume sector 19: device sector 82
    std::vector<Entry> entries{ShortEntry("DEVICE  BIN", 0x40 | 0x20, 3, 10),  // attribute bits no entry has
                               ShortEntry("NOWHERE", kAttrFolder, 5000)};      // a folder off the volume
    for (int i = 2; i < 17; ++i) entries.push_back(ShortEntry("PLAIN" + std::to_string(i) + "  TXT", 0x20, 0, 0));
    entries.push_back(ShortEntry("HIGH    BIN", 0x80, 3, 10));  // entry 17: in the root's second sector
    PutEntries(*disk, kFloppyRoot + kStart, 0, entries);
    ASSERT_TRUE(drive->Open(true));
    drive->FatMode = TFatMode::Copy(1);
    root()->ReadChildren(false, false);
    const struct {
        const char* place;
        const char* text;
    } cases[] = {
        {"byte 41984 (sector 82 + 0): ", "ReadChildren: entry DEVICE.BIN in "},
        {"byte 42016 (sector 82 + 32): ", "ReadChildren: entry NOWHERE in "},
        {"byte 42528 (sector 83 + 32): ", "ReadChildren: entry HIGH.BIN in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = LineAt(c.place);
        EXPECT_EQ(line.substr(0, std::string(c.place).size() + std::string(c.text).size()),
                  std::string(c.place) + c.text);
    }
}

TEST_F(FatNoticePlaces, ChainsThatLeaveTheVolumeOrLoopNameTheLinkingFatEntry) {
    // Folder DIR at cluster 2 holds 16 entries without an end: the walk follows entry 2 of
    // the FAT, 3 bytes into FAT 1 (volume sector 1, device sector 64), or of FAT 2 (sector 10).
    const struct {
        const char* what;
        std::uint32_t link;
        std::uint8_t copy;
        const char* line;
    } cases[] = {
        {"a link past the volume", 4000, 1,
         "byte 32771 (sector 64 + 3): GetNextRecord error, wrong parameter: cluster 4000 (valid range is 0-2848)"},
        {"the same through FAT 2", 4000, 2,
         "byte 37379 (sector 73 + 3): GetNextRecord error, wrong parameter: cluster 4000 (valid range is 0-2848)"},
        {"a cluster that links to itself", 2, 1,
         "byte 32771 (sector 64 + 3): GetNextRecord: the cluster chain goes round in a loop; the walk ends at "
         "cluster 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Floppy(), kStart);
        PutEntries(*disk, kFloppyRoot + kStart, 0, {ShortEntry("DIR", kAttrFolder, 2)});
        std::vector<Entry> full = DotEntries(2, 0);
        for (int i = 0; i < 14; ++i) full.push_back(ShortEntry("F" + std::to_string(i), 0x20, 0, 0));
        PutEntries(*disk, FloppyCluster(2) + kStart, 0, full);
        SetEntry(2, c.link);
        ASSERT_TRUE(drive->Open(true));
        drive->FatMode = TFatMode::Copy(c.copy);
        root()->ReadChildren(false, false);
        auto* dir = dynamic_cast<TFATDirectory*>((*root()->Children).at(0).get());
        ASSERT_NE(dir, nullptr);
        log.lines.clear();
        dir->ReadChildren(false, false);
        EXPECT_EQ(LineAt("byte "), c.line);
    }
}

TEST_F(FatNoticePlaces, AFilesChainCutShortNamesTheFatEntryOfItsLastCluster) {
    // A file at cluster 2 of five clusters' size; FAT 1 starts at device sector 64, FAT 2 at
    // 73, and entry 3 lies 4 bytes into either (FAT12: an entry and a half per 3 bytes).
    const struct {
        const char* what;
        TFatMode mode;
        std::uint32_t first;
        std::uint32_t link3;
        std::string reason;
    } cases[] = {
        {"a loop read through FAT 2", TFatMode::Copy(2), 2, 2,
         "its cluster chain loops back to cluster 2 after 1024 bytes (FAT entry at byte 37380 (sector 73 + 4))"},
        {"an early end through FAT 1", TFatMode::Copy(1), 2, 0xFFF,
         "its cluster chain ends (FAT entry at byte 32772 (sector 64 + 4))"},
        {"a link off the volume", TFatMode::Copy(1), 2, 4000,
         "its cluster chain links to no valid cluster (FAT entry at byte 32772 (sector 64 + 4))"},
        // Read consecutively, no link is read: the volume's last cluster has no place to name.
        {"consecutive past the last cluster", TFatMode::Consecutive(), 2848, 0, "its clusters run past the end of the volume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Floppy(), kStart);
        SetEntry(2, 3);
        SetEntry(3, c.link3);
        ASSERT_TRUE(drive->Open(true));
        TFATStream stream(*drive, c.mode, 2560, c.first);
        std::vector<std::uint8_t> buffer(2560);
        while (stream.Read(buffer) != 0) {
        }
        EXPECT_NE(stream.CutShort(), ChainCut::None);
        EXPECT_EQ(stream.CutReason(), c.reason);
    }
}

}  // namespace
}  // namespace tarvik::test
