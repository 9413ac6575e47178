// TFATdrive on a crafted FAT12 volume of 4,096-byte sectors that starts at device sector 63 of a
// disk of 512-byte sectors: the layout counts the volume's sectors, every read lands on the
// device sectors that hold them, a FAT12 entry straddles two 4,096-byte FAT sectors, and the
// chain reader and the directory cursor move in whole volume sectors. A volume whose sectors
// are smaller than its device's is refused with the field and both sizes named.
#include "FatDriveFixture.h"
#include "TestEngine.h"
#include "fat/FatItems.h"

namespace tarvik {
namespace {

using namespace fat;
using test::BootParams;

constexpr std::uint32_t kSector = 4096;
constexpr std::uint32_t kStart = 63;  // device sectors of 512 bytes
// 1 reserved sector, 2 FATs of 2 sectors, a root folder of 128 entries (1 sector): data from 6.
constexpr std::uint32_t kDataSector = 6;

BootParams largeSectors() {
    BootParams p;
    p.bytesPerSector = kSector;
    p.fatSize = 2;
    p.rootEntries = 128;
    p.totalSectors = kDataSector + 3000;
    p.label = "BIGSECTORS ";
    return p;
}

struct LargeSectors : test::FatDriveFixture {
    std::uint64_t volumeByte(std::uint32_t sector) const { return std::uint64_t(kStart) * 512 + std::uint64_t(sector) * kSector; }
    void put(std::uint64_t at, std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) disk->put(at + i, bytes[i], 1);
    }
    // A FAT12 entry of both copies, at its byte in 4,096-byte FAT sectors.
    void fat12(std::uint32_t n, std::uint32_t value) {
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            const std::uint64_t at = volumeByte(1 + copy * 2) + n + n / 2;
            std::vector<std::uint8_t> two(2);
            disk->readAt(at, two);
            std::uint32_t word = two[0] | (two[1] << 8);
            word = (n & 1) ? (word & 0x000F) | (value << 4) : (word & 0xF000) | (value & 0xFFF);
            disk->put(at, word, 2);
        }
    }
    static std::vector<std::uint8_t> filled(std::size_t n, std::uint8_t seed) {
        std::vector<std::uint8_t> b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
        return b;
    }
    // The disk (the fixture counts 512-byte sectors) ends after the volume's sector `end`.
    void diskUpTo(std::uint32_t end) {
        disk = std::make_shared<test::SparseSource>(volumeByte(end));
        disk->sector(kStart) = MakeBootSector(largeSectors());
        faulty = std::make_shared<test::FaultySource>(disk);
        device = DeviceOverSource(tarvik::test::Engine(), faulty, true);
        drive->Device = device.get();
    }
    void SetUp() override {
        Make(largeSectors(), kStart);
        diskUpTo(largeSectors().totalSectors);
        // The boot sector's own 4,096 bytes end in 55 AA at 510 like any other.
        std::array<std::uint8_t, 32> entry{};
        const char name[] = "DATA    BIN";
        std::copy_n(name, 11, entry.begin());
        entry[11] = 0x20;
        putLE(entry, 26, 5, 2);     // first cluster
        putLE(entry, 28, 6000, 4);  // size: all of cluster 5 and 1,904 bytes of cluster 9
        put(volumeByte(5), entry);
        fat12(5, 9);
        fat12(9, 0xFFF);
        put(volumeByte(kDataSector + 3), filled(kSector, 1));  // cluster 5
        put(volumeByte(kDataSector + 7), filled(kSector, 2));  // cluster 9
        // An entry at FAT byte 4,095: it straddles the FAT's first and second sectors.
        fat12(2730, 0xABC);
        fat12(2731, 0x123);
    }
};

TEST_F(LargeSectors, OpensWithTheLayoutInVolumeSectors) {
    ASSERT_TRUE(drive->Open(false)) << drive->OpenFailure();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(drive->SectorScale(), 8u);
    EXPECT_EQ(drive->Layout.FatType, ftFat12);
    EXPECT_EQ(drive->Layout.RootSector, 5u);
    EXPECT_EQ(drive->Layout.FirstDataSector, kDataSector);
    EXPECT_EQ(drive->Layout.ClusterCount, 3000u);
    EXPECT_EQ(drive->Layout.BytesPerCluster, kSector);
    EXPECT_EQ(drive->Name, "BIGSECTORS ");
    EXPECT_EQ(drive->FatMode, TFatMode::Copy(1));
    EXPECT_EQ(drive->LastClusterOnDevice(), 3001u);
}

TEST_F(LargeSectors, FatEntriesIncludingOneAcrossTwoSectors) {
    ASSERT_TRUE(drive->Open(true));
    EXPECT_EQ(drive->GetFatEntry(5, 0), 9u);
    EXPECT_EQ(drive->GetFatEntry(9, 1), 0xFFFu);
    EXPECT_EQ(drive->GetFatEntry(2730, 0), 0xABCu);
    EXPECT_EQ(drive->GetFatEntry(2731, 0), 0x123u);
    EXPECT_EQ(drive->CachedFatSector(), 2u);  // the second FAT sector holds entry 2731
}

TEST_F(LargeSectors, ChainAndFolderReadWholeVolumeSectors) {
    ASSERT_TRUE(drive->Open(true));
    TDirCursor cursor;
    cursor.Sector = drive->Layout.RootSector;
    std::string name;
    std::array<std::uint8_t, 32> entry{};
    ASSERT_TRUE(drive->ReadNextItem(cursor, false, name, entry));
    EXPECT_EQ(ByteView(entry).u16or0(26), 5);

    auto expected = filled(kSector, 1);
    const auto second = filled(kSector, 2);
    expected.insert(expected.end(), second.begin(), second.begin() + (6000 - kSector));
    // Read in pieces that do not fall on sector bounds, and at once, through FAT 1 and 2.
    for (const std::uint8_t mode : {1, 2})
        for (const std::uint32_t piece : {1000u, 6000u}) {
            TChainPosition p;
            drive->InitChain(5, 6000, p);
            std::vector<std::uint8_t> got;
            std::vector<std::uint8_t> buffer(piece);
            for (std::uint32_t n = 0; ; ) {
                ASSERT_TRUE(drive->ReadChain(p, piece, n, TFatMode::Copy(mode), buffer));
                if (n == 0) break;
                got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            }
            EXPECT_TRUE(got == expected) << "mode " << int(mode) << ", pieces of " << piece;
        }
    TChainPosition p;
    drive->InitChain(5, 6000, p);
    ASSERT_TRUE(drive->SeekChain(p, 5000, TFatMode::Copy(1)));
    std::vector<std::uint8_t> tail(1000);
    std::uint32_t n = 0;
    ASSERT_TRUE(drive->ReadChain(p, 1000, n, TFatMode::Copy(1), tail));
    ASSERT_EQ(n, 1000u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + 5000));
}

TEST_F(LargeSectors, AVolumeCutShortIsReadToTheDeviceEnd) {
    diskUpTo(kDataSector + 100);  // the device ends after the volume's cluster 101
    ASSERT_TRUE(drive->Open(false));
    EXPECT_EQ(drive->LastClusterOnDevice(), 101u);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("3006 sectors (11 MiB), but its device holds 106 sectors from the volume's start (0 MiB)"),
              std::string::npos)
        << dialogs.boxes[0].text;
}

TEST_F(LargeSectors, SectorsSmallerThanTheDevicesAreRefused) {
    device->BytesPerSector = 4096;
    const auto record = MakeBootSector(test::Floppy());
    EXPECT_FALSE(drive->DecodeBootSector(std::span(record).first(kBootRecordBytes), false));
    EXPECT_FALSE(drive->Readable());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Error");
    EXPECT_EQ(dialogs.boxes[0].text,
              "bad parameter in boot sector: bytes per sector (512) is not a multiple of the device's 4096-byte sectors !");
    EXPECT_EQ(drive->GetFatEntry(2, 0), 0u);
}

}  // namespace
}  // namespace tarvik
