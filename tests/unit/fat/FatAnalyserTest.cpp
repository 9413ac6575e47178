// The analyser's tests on a drive, on a crafted floppy (one sector per cluster): folder-like
// sectors by cluster and by sector, the volume label within one cluster's entries, empty
// folders, and the file type of a cluster; a failed read answers false.
#include "FolderBuilder.h"
#include "fat/FileType.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using fat::kAttrFolder;

std::vector<Entry> SixteenFiles(std::uint32_t firstCluster) {
    std::vector<Entry> e;
    for (std::uint32_t i = 0; i < 16; ++i)
        e.push_back(ShortEntry("F" + std::to_string(100 + i) + "    DAT", 0x20, firstCluster + i, 700));
    return e;
}

struct FatAnalyserOnDrive : FatDriveFixture {
    void SetUp() override {
        Make(Floppy());
        ASSERT_TRUE(drive->Open(true));
    }
    TFATAnalyser& A() { return drive->Analyser; }
};

TEST_F(FatAnalyserOnDrive, DirectorySectorByClusterAndBySector) {
    PutEntries(*disk, kFloppyRoot, 0, SixteenFiles(40));
    PutEntries(*disk, FloppyCluster(5), 0, SixteenFiles(60));
    PutEntries(*disk, FloppyCluster(6), 0, DotEntries(6, 0));
    Forget();
    EXPECT_TRUE(A().IsDirectorySector(*drive, 0, kFloppyRoot));
    EXPECT_TRUE(A().IsDirectorySector(*drive, 5, 0));
    EXPECT_FALSE(A().IsDirectorySector(*drive, 6, 0));  // "." and ".." are no plausible names
    EXPECT_FALSE(A().IsDirectorySector(*drive, 7, 0));  // zeros
    faulty->failSectors(FloppyCluster(5), 1);
    Forget();
    EXPECT_FALSE(A().IsDirectorySector(*drive, 5, 0));
}

TEST_F(FatAnalyserOnDrive, OneVolumeLabelAmongTheEntriesOfOneCluster) {
    const Entry label = ShortEntry("FLOPPY     ", 0x08, 0);
    PutEntries(*disk, FloppyCluster(5), 0, SixteenFiles(40));
    PutEntries(*disk, FloppyCluster(5), 3, {label});
    Forget();
    EXPECT_TRUE(A().HasSingleVolumeLabel(*drive, 5, 0));
    PutEntries(*disk, FloppyCluster(5), 15, {label});
    Forget();
    EXPECT_FALSE(A().HasSingleVolumeLabel(*drive, 5, 0));
    // Only one cluster's entries are read: a label in the next sector is not seen.
    PutEntries(*disk, FloppyCluster(5), 3, SixteenFiles(40));
    PutEntries(*disk, FloppyCluster(6), 0, {label});
    Forget();
    EXPECT_FALSE(A().HasSingleVolumeLabel(*drive, 5, 0));
    EXPECT_TRUE(A().HasSingleVolumeLabel(*drive, 6, 0));
}

TEST_F(FatAnalyserOnDrive, EmptyFolderHasNoLiveItemAfterItsDots) {
    struct Case {
        const char* what;
        std::vector<Entry> after;
        bool empty;
    };
    const std::vector<Case> cases = {
        {"dots only", {}, true},
        {"a deleted file", {Deleted(ShortEntry("GONE    TXT", 0x20, 9, 10))}, true},
        {"a live file", {ShortEntry("LIVE    TXT", 0x20, 9, 10)}, false},
        {"a folder", {ShortEntry("SUB", kAttrFolder, 9)}, false},
    };
    for (const auto& c : cases) {
        auto entries = DotEntries(5, 0);
        entries.insert(entries.end(), c.after.begin(), c.after.end());
        entries.resize(16, Entry{});
        PutEntries(*disk, FloppyCluster(5), 0, entries);
        Forget();
        EXPECT_EQ(A().IsEmptyDirectory(*drive, 5, 0), c.empty) << c.what;
    }
}

TEST_F(FatAnalyserOnDrive, FileTypeOfACluster) {
    auto& sector = disk->sector(FloppyCluster(7));
    sector[0] = 0x89, sector[1] = 'P', sector[2] = 'N', sector[3] = 'G';
    sector[4] = 0x0D, sector[5] = 0x0A, sector[6] = 0x1A, sector[7] = 0x0A;
    Forget();
    std::uint8_t code = 0;
    std::string extension;
    EXPECT_TRUE(A().DetectFileInCluster(*drive, 7, code, extension));
    EXPECT_EQ(extension, "PNG");
    EXPECT_EQ(code, fat::kFileStartHit);
    extension.clear();
    EXPECT_FALSE(A().DetectFileInCluster(*drive, 8, code, extension));  // zeros
    // Clusters off the volume are not read at all.
    faulty->clearLog();
    for (const std::uint32_t off : {0u, 1u, drive->Layout.ClusterCount + 2, 0xFFFFFFFFu})
        EXPECT_FALSE(A().DetectFileInCluster(*drive, off, code, extension)) << off;
    EXPECT_TRUE(faulty->reads.empty());
    faulty->failSectors(FloppyCluster(7), 1);
    EXPECT_FALSE(A().DetectFileInCluster(*drive, 7, code, extension));
}

}  // namespace
}  // namespace tarvik::test
