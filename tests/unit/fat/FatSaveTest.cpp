// Saving on a crafted floppy into a temporary folder: bytes along the FAT or consecutive
// clusters, empty files, the replace questions, Cancel, the save dialog's preset, hostile
// names and links in the target, and TFATStream.
#include "FolderBuilder.h"
#include "TestEngine.h"
#include "ScopedTimeZone.h"
#include "TestSupport.h"
#include "fat/EntryTimes.h"
#include "fat/FatItems.h"
#include "fat/FatStream.h"
#include "ports/Progress.h"
#include "ports/SaveTarget.h"
#include "devices/MemoryViews.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using fat::kAttrFolder;

std::uint8_t PatternByte(std::uint32_t cluster, std::size_t i) { return static_cast<std::uint8_t>(cluster * 7 + i); }

std::vector<std::uint8_t> ClusterBytes(std::initializer_list<std::uint32_t> clusters, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t c : clusters)
        for (std::size_t i = 0; i < 512; ++i) bytes.push_back(PatternByte(c, i));
    bytes.resize(size);
    return bytes;
}

struct Answers : RecordingDialogs {
    std::vector<Answer> queue;
    std::vector<std::string> asked;
    Answer AskYesNoAll(const std::string&, const std::string& text) override {
        asked.push_back(text);
        if (queue.empty()) return Answer::No;
        const Answer a = queue.front();
        queue.erase(queue.begin());
        return a;
    }
};

// Cancels at its Nth pump.
struct CancellingProgress : Progress {
    int cancelAt = -1;
    int pumps = 0;
    void PumpMessages() override {
        if (++pumps == cancelAt) Cancel();
    }
};

constexpr std::uint16_t Date(unsigned y, unsigned m, unsigned d) { return std::uint16_t((y - 1980) << 9 | m << 5 | d); }
constexpr std::uint16_t Time(unsigned h, unsigned m, unsigned s) { return std::uint16_t(h << 11 | m << 5 | s / 2); }

struct EntryStamp {
    std::uint16_t time, date, accessDate;
};
constexpr EntryStamp kOneTimes{Time(15, 9, 26), Date(2019, 3, 14), Date(2019, 7, 1)};
constexpr EntryStamp kSubTimes{Time(12, 30, 0), Date(2010, 1, 1), 0};

Entry Dated(Entry e, EntryStamp stamp) {
    const auto put = [&e](std::size_t at, std::uint16_t v) {
        e[at] = static_cast<std::uint8_t>(v), e[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(18, stamp.accessDate);
    put(22, stamp.time);
    put(24, stamp.date);
    return e;
}

struct FatSave : FatDriveFixture {
    TempDir temp;
    fs::path out;
    TFATDirectory* root() { return static_cast<TFATDirectory*>(drive->RootFolder.get()); }

    // ONE.TXT (1200 bytes along clusters 2, 3, 4), EMPTY.TXT, a file named "../../evil",
    // a folder named "sub/../x" holding IN.TXT, a deleted DEL.TXT in clusters 8 and 9.
    // With dated, ONE.TXT and the folder have the entry times of kOneTimes and kSubTimes, and
    // IN.TXT has no valid date.
    void Build(bool dated = false) {
        Make(Floppy());
        for (std::uint32_t c = 2; c < 13; ++c) {
            if (c == 6) continue;  // the folder's cluster: entries, then zeros (the end)
            auto& s = disk->sector(FloppyCluster(c));
            for (std::size_t i = 0; i < 512; ++i) s[i] = PatternByte(c, i);
        }
        std::vector<Entry> e{ShortEntry("ONE     TXT", 0x20, 2, 1200), ShortEntry("EMPTY   TXT", 0x20, 0, 0)};
        if (dated) e[0] = Dated(e[0], kOneTimes);
        for (const Entry& x : LongNameRun(u"../../evil")) e.push_back(x);
        e.push_back(ShortEntry("EVIL", 0x20, 5, 10));
        for (const Entry& x : LongNameRun(u"sub/../x")) e.push_back(x);
        e.push_back(dated ? Dated(ShortEntry("SUBX", kAttrFolder, 6), kSubTimes) : ShortEntry("SUBX", kAttrFolder, 6));
        e.push_back(Deleted(ShortEntry("DEL     TXT", 0x20, 8, 1024)));
        PutEntries(*disk, kFloppyRoot, 0, e);
        std::vector<Entry> sub = DotEntries(6, 0);
        sub.push_back(ShortEntry("IN      TXT", 0x20, 7, 5));
        if (dated) sub.back() = Dated(sub.back(), {Time(12, 0, 0), 0, 0});
        PutEntries(*disk, FloppyCluster(6), 0, sub);
        SetEntry(2, 3);
        SetEntry(3, 4);
        for (std::uint32_t c : {4u, 5u, 6u, 7u}) SetEntry(c, 0xFFF);
        ASSERT_TRUE(drive->Open(true));
        drive->FatMode = TFatMode::Copy(1);
        out = temp / "out";
        fs::create_directory(out);
    }

    TItem* Child(TFATDirectory& folder, const std::string& name) {
        if (!folder.Children) folder.ReadChildren(false, false);
        for (const auto& c : *folder.Children) {
            if (auto* f = dynamic_cast<TFATFile*>(c.get()); f && f->Name == name) return f;
            if (auto* d = dynamic_cast<TFATDirectory*>(c.get()); d && d->Name == name) return d;
        }
        return nullptr;
    }
    std::vector<TItem*> Items(std::initializer_list<const char*> names) {
        std::vector<TItem*> items;
        for (const char* n : names) items.push_back(Child(*root(), n));
        return items;
    }
};

TEST_F(FatSave, FilesAndTreesByteForByteAndOnlyInsideTheTarget) {
    Build();
    drive->SaveItems(Items({"ONE.TXT", "EMPTY.TXT", "../../evil", "sub/../x"}), out.string(), TFatMode::Copy(1), nullptr);
    EXPECT_EQ(readFile(out / "ONE.TXT"), ClusterBytes({2, 3, 4}, 1200));
    ASSERT_TRUE(fs::exists(out / "EMPTY.TXT"));  // an empty file stays, empty
    EXPECT_EQ(fs::file_size(out / "EMPTY.TXT"), 0u);
    EXPECT_EQ(readFile(out / ".._.._evil"), ClusterBytes({5}, 10));
    EXPECT_EQ(readFile(out / "sub_.._x" / "IN.TXT"), ClusterBytes({7}, 5));
    // Nothing beside the target folder.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(temp.path())) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"out"});
    EXPECT_EQ(drive->LastSave.FilesSaved, 4u);
    EXPECT_EQ(drive->LastSave.Failures, 0u);
}

TEST_F(FatSave, DeletedFilesReadConsecutively) {
    Build();
    drive->DeletedFolder->Children.reset();
    auto* deleted = static_cast<TFATDirectory*>(drive->DeletedFolder.get());
    deleted->ReadChildren(true, true);
    ASSERT_EQ(deleted->Children->size(), 2u);  // the live folder and DEL.TXT
    drive->SaveItems({(*deleted->Children)[1].get()}, out.string(), TFatMode::Consecutive(), nullptr, {.DeletedMode = true});
    EXPECT_EQ(readFile(out / "_EL.TXT"), ClusterBytes({8, 9}, 1024));
    EXPECT_EQ(drive->LastSave.PartlyInUse, 0u);
    EXPECT_EQ(PartlyInUseNotice(drive->LastSave), "");

    // Cluster 9 has gone to another file since: the file is saved the same, and the report
    // names the share of its clusters still free for the notice after the save.
    SetEntry(9, 0xFFF);
    Forget();
    std::filesystem::create_directories(out / "again");
    drive->SaveItems({(*deleted->Children)[1].get()}, (out / "again").string(), TFatMode::Consecutive(), nullptr, {.DeletedMode = true});
    EXPECT_EQ(readFile(out / "again" / "_EL.TXT"), ClusterBytes({8, 9}, 1024));
    EXPECT_EQ(drive->LastSave.PartlyInUse, 1u);
    ASSERT_EQ(drive->LastSave.Outcomes.size(), 1u);
    EXPECT_EQ(drive->LastSave.Outcomes[0].freeShare, std::optional<std::uint8_t>(50));
    const std::string notice = PartlyInUseNotice(drive->LastSave);
    EXPECT_NE(notice.find("_EL.TXT (50% of its clusters free)"), std::string::npos) << notice;
    EXPECT_NE(notice.find("\"free clusters only\""), std::string::npos) << notice;
}

// What the chain holds is saved and the rest is not made up: a file whose chain is shorter
// than its size is kept as far as it goes, named in a warning, and counts as failed.
TEST_F(FatSave, AChainShorterThanTheSizeIsSavedAsFarAsItGoes) {
    Build();
    struct Case {
        const char* what;
        std::uint32_t firstCluster;
        std::uint8_t fatMode;
        std::uint32_t size;
        std::vector<std::uint8_t> expected;
        const char* warning;  // "" when the file is whole
    } cases[] = {
        // ONE.TXT's chain 2, 3, 4 ends: at FAT 1's entry 4, 6 bytes into it (FAT12: 1.5 bytes an entry).
        {"chain ends after 3 of 5 clusters", 2, 1, 2560, ClusterBytes({2, 3, 4}, 1536),
         "was cut short after 1536 of 2560 bytes: its cluster chain ends (FAT entry at byte 518 (sector 1 + 6))."},
        // A free first cluster read through the FAT links nowhere (entry 10, 15 bytes in) ...
        {"free first cluster through FAT 1", 10, 1, 1536, ClusterBytes({10}, 512),
         "was cut short after 512 of 1536 bytes: its cluster chain links to no valid cluster (FAT entry at byte 527 "
         "(sector 1 + 15))."},
        // ... and consecutively it runs on.
        {"free first cluster, consecutive", 10, 0, 1536, ClusterBytes({10, 11, 12}, 1536), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDialogs dialogs;
        TFATFile file;
        file.Drive = drive.get();
        file.Name = "chain.bin";
        file.FirstCluster = c.firstCluster;
        file.Size = c.size;
        EXPECT_EQ(file.SaveTo(out.string() + "/", TFatMode::Copy(c.fatMode), nullptr), *c.warning == 0);
        EXPECT_EQ(readFile(out / "chain.bin"), c.expected);
        if (*c.warning) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_NE(dialogs.boxes[0].text.find(c.warning), std::string::npos) << dialogs.boxes[0].text;
        } else {
            EXPECT_TRUE(dialogs.boxes.empty());
        }
    }
}

TEST_F(FatSave, ReplaceQuestions) {
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::size_t questions;
        bool oneReplaced, evilReplaced;
    } cases[] = {
        {"yes, then no", {Answer::Yes, Answer::No}, 2, true, false},
        {"no, then yes", {Answer::No, Answer::Yes}, 2, false, true},
        {"all replaces the second without asking", {Answer::All}, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build();
        writeFile(out / "ONE.TXT", {'o', 'l', 'd'});
        writeFile(out / ".._.._evil", {'o', 'l', 'd'});
        Answers answers;
        answers.queue = c.answers;
        drive->SaveItems(Items({"ONE.TXT", "../../evil"}), out.string(), TFatMode::Copy(1), nullptr);
        EXPECT_EQ(answers.asked.size(), c.questions);
        EXPECT_EQ(readFile(out / "ONE.TXT").size(), c.oneReplaced ? 1200u : 3u);
        EXPECT_EQ(readFile(out / ".._.._evil").size(), c.evilReplaced ? 10u : 3u);
        fs::remove_all(out);
    }
}

TEST_F(FatSave, NoToAnExistingFolderEndsTheRun) {
    Build();
    fs::create_directory(out / "sub_.._x");
    Answers answers;
    answers.queue = {Answer::No};
    drive->SaveItems(Items({"sub/../x", "ONE.TXT"}), out.string(), TFatMode::Copy(1), nullptr);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(out / "sub_.._x" / "IN.TXT"));
    EXPECT_FALSE(fs::exists(out / "ONE.TXT"));
}

TEST_F(FatSave, YesToAnExistingFolderMergesAndReplacesWithoutAsking) {
    Build();
    fs::create_directory(out / "sub_.._x");
    writeFile(out / "sub_.._x" / "IN.TXT", {'o', 'l', 'd'});
    Answers answers;
    answers.queue = {Answer::Yes};
    drive->SaveItems(Items({"sub/../x"}), out.string(), TFatMode::Copy(1), nullptr);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(readFile(out / "sub_.._x" / "IN.TXT"), ClusterBytes({7}, 5));
}

TEST_F(FatSave, CancelRemovesTheFileBeingWrittenAndStops) {
    Build();
    CancellingProgress progress;
    progress.cancelAt = 2;  // the pump before the second file's bytes
    drive->SaveItems(Items({"ONE.TXT", "../../evil", "EMPTY.TXT"}), out.string(), TFatMode::Copy(1), &progress);
    EXPECT_EQ(readFile(out / "ONE.TXT"), ClusterBytes({2, 3, 4}, 1200));
    EXPECT_FALSE(fs::exists(out / ".._.._evil"));
    EXPECT_FALSE(fs::exists(out / "EMPTY.TXT"));
    EXPECT_TRUE(drive->LastSave.Cancelled);
    EXPECT_EQ(progress.Maximum, 1210u);  // bytes of the selection
}

TEST_F(FatSave, NeverWritesThroughALinkInTheTarget) {
    Build();
    fs::create_directory(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", out / "sub_.._x");
    fs::create_symlink(temp / "elsewhere" / "one", out / "ONE.TXT");
    Answers answers;
    answers.queue = {Answer::Yes};
    drive->SaveItems(Items({"sub/../x", "ONE.TXT"}), out.string(), TFatMode::Copy(1), nullptr);
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
    EXPECT_EQ(drive->LastSave.Failures, 2u);
    EXPECT_FALSE(answers.boxes.empty());
}

// Saved files and the folders the run makes take their entries' times, the folder's set after
// its content; times the entry does not hold stay the time of writing, as do all of them
// without KeepTimes. A folder that was there before keeps its own.
TEST_F(FatSave, FilesAndFoldersMadeKeepTheirEntriesTimes) {
    const ScopedTimeZone zone(kCentralEurope);
    const auto seconds = [](const fs::path& p, bool accessed = false) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return accessed ? st.st_atim.tv_sec : st.st_mtim.tv_sec;
    };
    const auto local = [](std::uint16_t time, std::uint16_t date) { return FatLocalTime(time, date)->tv_sec; };
    Build(true);
    const std::time_t before = std::time(nullptr);
    drive->SaveItems(Items({"ONE.TXT", "sub/../x", "EMPTY.TXT"}), out.string(), TFatMode::Copy(1), nullptr);
    EXPECT_EQ(seconds(out / "ONE.TXT"), local(kOneTimes.time, kOneTimes.date));
    EXPECT_EQ(seconds(out / "ONE.TXT", true), local(0, kOneTimes.accessDate));
    EXPECT_EQ(seconds(out / "sub_.._x"), local(kSubTimes.time, kSubTimes.date));
    EXPECT_GE(seconds(out / "sub_.._x", true), before);  // no access date
    EXPECT_GE(seconds(out / "sub_.._x" / "IN.TXT"), before);  // no valid date
    EXPECT_EQ(seconds(out / "EMPTY.TXT"), local(0, Date(2024, 1, 1)));  // the builder's date, midnight

    // Without KeepTimes; into the folder now there, with the files replaced.
    drive->SaveItems(Items({"ONE.TXT", "sub/../x"}), out.string(), TFatMode::Copy(1), nullptr,
                     {.ReplaceFiles = true, .AllFolders = true, .KeepTimes = false});
    EXPECT_EQ(drive->LastSave.FilesSaved, 2u);
    EXPECT_GE(seconds(out / "ONE.TXT"), before);
    EXPECT_GE(seconds(out / "ONE.TXT", true), before);
    EXPECT_GE(seconds(out / "sub_.._x"), before);

    // Keeping times again, into the folder that is there: the files take theirs, the folder not.
    drive->SaveItems(Items({"sub/../x", "ONE.TXT"}), out.string(), TFatMode::Copy(1), nullptr, {.ReplaceFiles = true, .AllFolders = true});
    EXPECT_EQ(seconds(out / "ONE.TXT"), local(kOneTimes.time, kOneTimes.date));
    EXPECT_GE(seconds(out / "sub_.._x"), before);
}

struct FixedTarget : SaveTargetDialog {
    std::vector<std::string> choices;
    std::uint8_t preset = 99;
    SaveTarget target;
    std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>& c, std::uint8_t p) override {
        choices = c;
        preset = p;
        return target;
    }
    Progress* SaveProgress() override { return nullptr; }
};

TEST_F(FatSave, SaveSelectedPresetsTheFatModeAndSavesTheSelection) {
    Build();
    FixedTarget dialog;
    dialog.target = {out.string(), 1};
    tarvik::test::Engine().SaveTarget = &dialog;
    MemoryList list;
    root()->FillListView(list, false);
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.Item(i)->SetSelected(list.Item(i)->Caption() == "ONE.TXT");
    drive->SaveSelected(list);
    EXPECT_EQ(dialog.choices,
              (std::vector<std::string>{"no FAT (consecutive)", "FAT 1", "FAT 2", "free clusters only"}));
    EXPECT_EQ(dialog.preset, 1);
    EXPECT_EQ(readFile(out / "ONE.TXT"), ClusterBytes({2, 3, 4}, 1200));
    EXPECT_FALSE(fs::exists(out / "EMPTY.TXT"));
    list.Deleted = true;
    drive->SaveSelected(list);
    EXPECT_EQ(dialog.preset, 0);
    tarvik::test::Engine().SaveTarget = nullptr;
}

TEST_F(FatSave, StreamReadsAndSeeks) {
    Build();
    TFATStream stream(*drive, TFatMode::Copy(1), 1200, 2);
    EXPECT_EQ(stream.Seek(0, SeekOrigin::End), 1200);
    EXPECT_EQ(stream.Seek(0, SeekOrigin::Begin), 0);
    std::vector<std::uint8_t> all(2000);
    ASSERT_EQ(stream.Read(all), 1200u);
    all.resize(1200);
    EXPECT_EQ(all, ClusterBytes({2, 3, 4}, 1200));
    EXPECT_EQ(stream.Seek(600, SeekOrigin::Begin), 600);
    std::vector<std::uint8_t> piece(4);
    ASSERT_EQ(stream.Read(piece), 4u);
    EXPECT_EQ(piece[0], PatternByte(3, 600 - 512));
    EXPECT_EQ(stream.Position(), 604);
    EXPECT_EQ(stream.Seek(-4, SeekOrigin::Current), 600);
}

TEST_F(FatSave, StreamGivesNothingWhereTheChainCannotReach) {
    Build();
    // A damaged size: the chain 2, 3, 4 holds 1536 bytes, the entry claims 5000.
    TFATStream stream(*drive, TFatMode::Copy(1), 5000, 2);
    std::vector<std::uint8_t> piece(16, 0xAA);
    EXPECT_EQ(stream.Seek(3000, SeekOrigin::Begin), 3000);
    EXPECT_EQ(stream.Read(piece), 0u);  // not the bytes where the chain last stood
    EXPECT_EQ(stream.Seek(600, SeekOrigin::Begin), 600);
    ASSERT_EQ(stream.Read(piece), 16u);
    EXPECT_EQ(piece[0], PatternByte(3, 600 - 512));
}

}  // namespace
}  // namespace tarvik::test
