// The messages of an exFAT drive name where on the disk the bytes lie that they are about:
// the boot field it refuses, the boot region's checksum sector, an entry set that fails its
// checksum (in a folder whose clusters lie apart), and the FAT entry at which a file's chain
// loops, leaves the volume or ends early. The volume starts at device sector 100, so each
// place is counted from the disk's start in its 512-byte sectors.
//
// Volume (512-byte sectors and clusters): boot region 0-11, FAT at 24, cluster heap at 32.
// Cluster 2 root, 3 bitmap, 5 and 9 folder DIR, 10 and 11 file chain.bin.
#include "DiskTestSupport.h"
#include "ExfatEntryBuilder.h"
#include "FatTestSupport.h"
#include "devices/Device.h"
#include "exfat/ExfatDrive.h"
#include "exfat/ExfatItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstring>

namespace tarvik::exfat {
namespace {

using test::SparseSource;

constexpr std::uint32_t kStart = 100;
constexpr std::uint32_t kFatSector = 24, kHeapSector = 32, kClusters = 64;
constexpr std::uint32_t kEnd = 0xFFFFFFFF;

std::uint64_t clusterByte(std::uint32_t cluster) { return (kStart + kHeapSector + cluster - 2) * 512ull; }

struct ExfatNoticePlaces : ::testing::Test {
    test::DiskScope scope;
    test::RecordingLog log;
    test::RecordingDialogs dialogs;
    std::shared_ptr<SparseSource> disk = std::make_shared<SparseSource>((kStart + kHeapSector + kClusters) * 512ull);
    std::unique_ptr<TDevice> device;
    std::unique_ptr<TExfatDrive> drive;

    ExfatNoticePlaces() {
        Bytes& boot = disk->sector(kStart);
        std::memcpy(&boot[3], "EXFAT   ", 8);
        putLE(boot, 72, kHeapSector + kClusters, 8);
        putLE(boot, 80, kFatSector, 4);
        putLE(boot, 84, 1, 4);
        putLE(boot, 88, kHeapSector, 4);
        putLE(boot, 92, kClusters, 4);
        putLE(boot, 96, 2, 4);
        boot[108] = 9, boot[109] = 0, boot[110] = 1;
        boot[510] = 0x55, boot[511] = 0xAA;
        for (std::uint32_t c : {2u, 3u, 5u, 9u}) SetLink(c, kEnd);
        SetLink(10, 11);
        SetLink(11, kEnd);
        disk->sector(kStart + kHeapSector + 1)[0] = 0xFF;  // the bitmap: clusters 2 to 9 in use
        Bytes bitmap = entry(0x81);
        putLE(bitmap, 20, 3, 4);
        putLE(bitmap, 24, 8, 8);
        PutCluster(2, bitmap + entrySet(u"DIR", 0x10, 5, 1024) + entrySet(u"chain.bin", 0x20, 10, 1536) + entry(0));
        // DIR's second cluster, 9, starts with two entries of no set, then a set whose time
        // of creation was changed after its checksum was made.
        Bytes second = entry(0xA1) + entry(0xA1) + entrySet(u"bad.txt", 0x20, 0, 0) + entry(0);
        second[64 + 8] ^= 1;
        Bytes first;
        for (int i = 0; i < 16; ++i) first = first + entry(0xA1);
        PutCluster(5, first);
        PutCluster(9, second);
        SetLink(5, 9);
        SealBootRegion();
    }

    // A drive made afresh (no cache holds what the test changed since), then opened.
    bool Open() {
        drive = std::make_unique<TExfatDrive>();
        device = DeviceOverSource(test::Engine(), disk, true, std::make_shared<TReadCache>());
        drive->Device = device.get();
        drive->BootSector = drive->StartSector = kStart;
        return drive->Open(true);
    }
    TExfatDirectory& Root() {
        auto& root = static_cast<TExfatDirectory&>(*drive->RootFolder);
        root.ReadChildren(false, false);
        return root;
    }

    void SetLink(std::uint32_t cluster, std::uint32_t next) { disk->put((kStart + kFatSector) * 512ull + cluster * 4, next, 4); }
    void PutCluster(std::uint32_t cluster, const Bytes& bytes) {
        Bytes& s = disk->sector(clusterByte(cluster) / 512);
        std::copy(bytes.begin(), bytes.end(), s.begin());
    }
    // The twelfth sector holds the checksum of the eleven before it.
    void SealBootRegion() {
        Bytes region;
        for (std::uint32_t s = 0; s < 11; ++s) region = region + disk->sector(kStart + s);
        const std::uint32_t sum = BootRegionChecksum(region, 512);
        for (std::size_t i = 0; i < 512; i += 4) disk->put((kStart + 11) * 512ull + i, sum, 4);
    }
    // The first log line that holds text, or "" when none does.
    std::string LineWith(const std::string& text) const {
        for (const std::string& line : log.lines)
            if (line.find(text) != std::string::npos) return line;
        return {};
    }
    template <class Item>
    Item* Child(TExfatDirectory& folder, const std::string& name) {
        for (const auto& item : *folder.Children)
            if (item->Name == name) return dynamic_cast<Item*>(item.get());
        return nullptr;
    }
};

TEST_F(ExfatNoticePlaces, BootRefusalsNameTheFieldOrTheChecksumSector) {
    disk->sector(kStart)[110] = 3;  // three FATs
    SealBootRegion();
    EXPECT_FALSE(Open());
    EXPECT_EQ(drive->OpenFailure(), "byte 51310 (sector 100 + 110): number of FATs 3 is neither 1 nor 2");

    disk->sector(kStart)[110] = 1;
    disk->sector(kStart + 1)[100] = 0x5A;  // an extended boot sector changed after the sum
    ASSERT_TRUE(Open()) << drive->OpenFailure();
    EXPECT_EQ(LineWith("boot region"),
              "exFAT: byte 56832 (sector 111 + 0): the main boot region fails its checksum and the backup is no "
              "better; the main boot sector is used");
}

TEST_F(ExfatNoticePlaces, AnEntrySetInAFoldersLaterClusterIsNamedWhereItLies) {
    ASSERT_TRUE(Open()) << drive->OpenFailure();
    TExfatDirectory* dir = Child<TExfatDirectory>(Root(), "DIR");
    ASSERT_NE(dir, nullptr);
    dir->ReadChildren(false, false);
    // Cluster 9, 64 bytes in: not cluster 6, which follows cluster 5 on the disk.
    ASSERT_EQ(clusterByte(9) + 64, 71232u);
    EXPECT_EQ(LineWith("bad.txt"),
              "byte 71232 (sector 139 + 64): exFAT folder Root\\DIR: the entry set of \"bad.txt\" fails its checksum");
    const auto* bad = dynamic_cast<const TExfatFile*>(dir->Children->at(0).get());
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->EntryPosition, clusterByte(9) + 64 - kStart * 512ull);  // on the volume
}

TEST_F(ExfatNoticePlaces, AFolderWhoseChainLoopsIsCutThereAndSaysWhere) {
    SetLink(5, 5);  // DIR's first cluster links to itself (volume byte 24 * 512 + 20)
    ASSERT_TRUE(Open()) << drive->OpenFailure();
    TExfatDirectory* dir = Child<TExfatDirectory>(Root(), "DIR");
    ASSERT_NE(dir, nullptr);
    dir->ReadChildren(false, false);
    EXPECT_EQ(LineWith("loops"), "exFAT folder Root\\DIR: its cluster chain loops back to cluster 5 after cluster 5 "
                                 "(FAT entry at byte 63508 (sector 124 + 20))");
    EXPECT_EQ(LineWith("bad.txt"), "");  // its second cluster was not read
}

TEST_F(ExfatNoticePlaces, ChainCutsNameTheFatEntryOfTheirLastCluster) {
    // chain.bin: cluster 10, then 11, whose link (volume byte 24 * 512 + 44) is spoiled.
    const std::string place = " (FAT entry at byte 63532 (sector 124 + 44))";
    const struct {
        std::uint32_t link;
        std::string cut;
    } cases[] = {
        {10, "its cluster chain loops back to cluster 10 after cluster 11" + place},
        {1000, "cluster 11 links to 1000, off the volume" + place},
        {0xFFFFFFF7, "its cluster chain ends at cluster 11" + place},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        SetLink(11, c.link);
        ASSERT_TRUE(Open()) << drive->OpenFailure();
        const TExfatFile* file = Child<TExfatFile>(Root(), "chain.bin");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(drive->RouteOf(file->Place()).cut, c.cut);
    }
}

}  // namespace
}  // namespace tarvik::exfat
