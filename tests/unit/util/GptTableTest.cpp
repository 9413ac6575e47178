// The GUID partition table: the headers' and the array's CRC32s, the backup copy when the
// primary is damaged, the entries in array order; and the drive map's use of it behind a
// protective MBR.
#include "GptTestSupport.h"
#include "platform/ByteSource.h"
#include "platform/PartitionLayout.h"
#include "util/GptTable.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

constexpr std::uint64_t kTotal = 4096;

const std::vector<test::GptTestEntry> kEntries = {
    {test::kEfiSystemType, 2048, 3071, "EFI system"},
    {},  // an unused entry between two used ones
    {test::kBasicDataType, 100, 1099, "Data"},
};

struct Disk {
    std::map<std::uint64_t, std::vector<std::uint8_t>> sectors = test::GptSectors(kTotal, kEntries);
    GptSectorReader reader() {
        return [this](std::uint64_t lba, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i < out.size() / 512; ++i) {
                const auto it = sectors.find(lba + i);
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i * 512), 512, 0);
                if (it != sectors.end()) std::copy(it->second.begin(), it->second.end(), out.begin() + i * 512);
            }
            return true;
        };
    }
    // A field of both headers changed, their CRC32s made to hold again.
    void setInBothHeaders(std::size_t at, std::uint64_t value, std::size_t width) {
        for (auto lba : {std::uint64_t{1}, kTotal - 1}) {
            putLE(sectors[lba], at, value, width);
            test::ResealGptHeader(sectors[lba]);
        }
    }
    std::vector<std::uint8_t> flat() const {
        std::vector<std::uint8_t> bytes(kTotal * 512, 0);
        for (const auto& [lba, sector] : sectors) std::copy(sector.begin(), sector.end(), bytes.begin() + lba * 512);
        return bytes;
    }
};

TEST(GptTable, EntriesComeInArrayOrderWithTheirNames) {
    Disk disk;
    const auto gpt = ReadGpt(disk.reader(), kTotal, 512);
    ASSERT_TRUE(gpt);
    EXPECT_FALSE(gpt->fromBackup);
    ASSERT_EQ(gpt->partitions.size(), 2u);
    EXPECT_EQ(gpt->partitions[0].entryIndex, 0u);
    EXPECT_EQ(gpt->partitions[0].firstLba, 2048u);
    EXPECT_EQ(gpt->partitions[0].sectorCount(), 1024u);
    EXPECT_EQ(gpt->partitions[0].name, "EFI system");
    EXPECT_EQ(GptGuidText(gpt->partitions[0].type), "C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
    EXPECT_EQ(gpt->partitions[1].entryIndex, 2u);
    EXPECT_EQ(gpt->partitions[1].firstLba, 100u);
    EXPECT_EQ(GptGuidText(gpt->partitions[1].type), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
}

// Each way a copy can be damaged, and which copy is then read.
TEST(GptTable, TheBackupStandsInForADamagedPrimary) {
    struct Case {
        const char* what;
        std::function<void(Disk&)> damage;
        std::optional<bool> fromBackup;  // nullopt: no table at all
    };
    const std::vector<Case> cases = {
        {"primary header's bytes changed", [](Disk& d) { d.sectors[1][0x38] ^= 0xFF; }, true},
        {"primary header gone", [](Disk& d) { d.sectors.erase(1); }, true},
        {"primary array changed", [](Disk& d) { d.sectors[2][0x20] ^= 0x01; }, true},
        {"primary names another LBA as its own",
         [](Disk& d) {
             putLE(d.sectors[1], 0x18, 7, 8);
             test::ResealGptHeader(d.sectors[1]);
         },
         true},
        {"backup damaged only", [](Disk& d) { d.sectors[kTotal - 1][0x38] ^= 0xFF; }, false},
        {"both headers damaged",
         [](Disk& d) {
             d.sectors[1][0x38] ^= 0xFF;
             d.sectors[kTotal - 1][0x38] ^= 0xFF;
         },
         std::nullopt},
        {"entry size not a power of two", [](Disk& d) { d.setInBothHeaders(0x54, 200, 4); }, std::nullopt},
        {"array larger than any real one", [](Disk& d) { d.setInBothHeaders(0x50, 0x01000000, 4); }, std::nullopt},
    };
    for (const auto& c : cases) {
        Disk disk;
        c.damage(disk);
        const auto gpt = ReadGpt(disk.reader(), kTotal, 512);
        ASSERT_EQ(gpt.has_value(), c.fromBackup.has_value()) << c.what;
        if (!gpt) continue;
        EXPECT_EQ(gpt->fromBackup, *c.fromBackup) << c.what;
        EXPECT_EQ(gpt->partitions.size(), 2u) << c.what;
    }
}

TEST(GptTable, AFailedReadIsNoTable) {
    Disk disk;
    EXPECT_FALSE(ReadGpt([](std::uint64_t, std::span<std::uint8_t>) { return false; }, kTotal, 512));
    EXPECT_FALSE(ReadGpt(disk.reader(), 2, 512));  // too small to hold one
}

TEST(GptTable, ListedBehindTheProtectiveEntryAfterTheMbrPartitions) {
    Disk disk;
    // A hybrid MBR: the protective entry, a FAT entry naming the GPT's second partition again,
    // and one of its own.
    auto& mbr = disk.sectors[0];
    const auto entry = [&](int i, std::uint8_t type, std::uint32_t first, std::uint32_t count) {
        mbr[0x1BE + 16 * i + 4] = type;
        putLE(mbr, 0x1BE + 16 * i + 8, first, 4);
        putLE(mbr, 0x1BE + 16 * i + 12, count, 4);
    };
    entry(1, 0x0C, 100, 1000);
    entry(2, 0x06, 3500, 100);
    platform::MemorySource source(disk.flat());
    const auto parts = platform::listPartitions(source);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].startByte, 100u * 512);
    EXPECT_EQ(parts[0].mbrType, 0x0C);
    EXPECT_EQ(parts[1].startByte, 3500u * 512);
    EXPECT_EQ(parts[2].startByte, 2048u * 512);
    EXPECT_EQ(parts[2].mbrType, platform::kGptPartitionType);

    // Without its protective entry the table is not looked for.
    entry(0, 0x00, 0, 0);
    platform::MemorySource plain(disk.flat());
    EXPECT_EQ(platform::listPartitions(plain).size(), 2u);
}

}  // namespace
}  // namespace tarvik
