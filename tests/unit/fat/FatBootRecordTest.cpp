// The FAT boot record decoder: the layout arithmetic, the FAT type by form and cluster count, the
// label, and the records it refuses.
#include "FatTestSupport.h"
#include "fat/FatBootRecord.h"

#include <gtest/gtest.h>

namespace tarvik::fat {
namespace {

using test::BootParams;
using test::MakeBootSector;

// Builds a whole boot sector but hands the decoder only its first kBootRecordBytes, so every test
// decodes exactly the record and nothing after it.
BootDecode decode(const BootParams& p) {
    const auto sector = MakeBootSector(p);
    return DecodeFatBootRecord(ByteView(std::span(sector).first(kBootRecordBytes)));
}

// A FAT12/16 volume with 1 reserved sector, 2 FATs of 16 sectors and a 32-sector root
// directory (512 entries): the data area starts at sector 65.
BootParams withClusters(std::uint32_t clusters, std::uint8_t spc = 1) {
    // The total is the 65 sectors before the data area plus exactly clusters times spc data
    // sectors, so the decoder's division gives the requested count back; for 1000 clusters of 4
    // sectors that is 4065 sectors in all and 4000 data sectors.
    BootParams p;
    p.sectorsPerCluster = spc;
    p.fatSize = 16;
    p.totalSectors = 65 + clusters * spc;
    return p;
}

// Worked through the layout: the root starts after 1 reserved sector and two FATs of 16 sectors,
// at sector 33. Data starts after the 32 root sectors, at 65. Cluster 10 lies (10 - 2) * 4 = 32
// sectors further on. 1000 clusters is a FAT12 count.
TEST(FatBootRecord, DerivesTheLayout) {
    const BootDecode d = decode(withClusters(1000, 4));
    ASSERT_TRUE(d.ok());
    const FatLayout& L = d.layout;
    EXPECT_EQ(L.RootDirSectors, 32);
    EXPECT_EQ(L.FatSize, 16u);
    EXPECT_EQ(L.FatAreaSize, 32u);
    EXPECT_EQ(L.RootSector, 33u);
    EXPECT_EQ(L.FirstDataSector, 65u);
    EXPECT_EQ(L.TotalSectors, 4065u);
    EXPECT_EQ(L.DataSectors, 4000u);
    EXPECT_EQ(L.ClusterCount, 1000u);
    EXPECT_EQ(L.BytesPerCluster, 2048u);
    // A FAT12/16 record yields no root cluster: its root directory is the fixed area at
    // RootSector.
    EXPECT_EQ(L.RootCluster, 0u);
    EXPECT_EQ(L.FatType, ftFat12);
    EXPECT_EQ(L.ClusterToSector(2), 65u);
    EXPECT_EQ(L.ClusterToSector(10), 65u + 32);
    EXPECT_TRUE(d.notices.empty());
}

TEST(FatBootRecord, FatTypeFollowsTheClusterCount) {
    // Each pair sits on one side of a type boundary, so both edges of FAT12/FAT16 and of
    // FAT16/FAT32 are checked.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {1, ftFat12}, {4084, ftFat12}, {4085, ftFat16}, {65524, ftFat16}, {65525, ftFat32}, {70000, ftFat32},
    };
    for (const auto& [clusters, type] : cases) {
        const BootDecode d = decode(withClusters(clusters));
        EXPECT_EQ(d.layout.ClusterCount, clusters);
        EXPECT_EQ(d.layout.FatType, type) << clusters;
    }
}

TEST(FatBootRecord, Fat32FormIsFat32WithAnyClusterCount) {
    // As mkfs.fat -F 32 lays out an 8 MiB volume: 32 reserved sectors, two FATs of 126 sectors.
    BootParams small;
    small.fat32 = true;
    small.reserved = 32;
    small.fatSize = 126;
    small.totalSectors = 16384;
    small.label = "SMALL32    ";
    struct Case {
        const char* what;
        std::uint32_t clusters;
        std::uint32_t rootCluster;
        std::uint8_t type;
        const char* label;
    } cases[] = {
        {"FAT32 form, a FAT12 count", 1000, 2, ftFat32, "SMALL32    "},
        {"FAT32 form, a FAT16 count", 16100, 2, ftFat32, "SMALL32    "},
        {"no root cluster: the count decides", 16100, 0, ftFat16, ""},
    };
    // With a root cluster set, the FAT32 form gives FAT32 even for counts that would otherwise be
    // FAT12 or FAT16. With root cluster 0 the count decides, and the label is then read at offset
    // 43, which is zeroed below, so it comes out empty.
    for (const Case& c : cases) {
        BootParams p = small;
        // 32 reserved plus 2 * 126 FAT sectors put the data area at sector 284; with one sector
        // per cluster the remaining sectors are the cluster count.
        p.totalSectors = 284 + c.clusters;
        p.rootCluster = c.rootCluster;
        auto sector = MakeBootSector(p);
        sector[43] = 0;  // no FAT12/16 label: the label must come from offset 71
        const BootDecode d = DecodeFatBootRecord(ByteView(std::span(sector).first(kBootRecordBytes)));
        ASSERT_TRUE(d.ok()) << c.what;
        EXPECT_EQ(d.layout.ClusterCount, c.clusters) << c.what;
        EXPECT_EQ(d.layout.FatType, c.type) << c.what;
        EXPECT_EQ(d.layout.Label, c.label) << c.what;
        if (c.type == ftFat32) {
            EXPECT_EQ(d.layout.RootCluster, 2u) << c.what;
            // Root cluster 2 is the first data cluster, so its sector is the data start, 284.
            EXPECT_EQ(d.layout.RootSector, 284u) << c.what;
            EXPECT_TRUE(d.notices.empty()) << c.what;
        }
    }
    // A FAT16-form record keeps the count rule, whatever the bytes at 36 and 44 hold.
    auto sector = MakeBootSector(withClusters(5000));
    // Writes a FAT32-style FAT size at offset 36 and a root cluster at 44 into a FAT16-form
    // record, to show these bytes do not switch the type.
    putLE(sector, 36, 126, 4);
    putLE(sector, 44, 2, 4);
    EXPECT_EQ(DecodeFatBootRecord(ByteView(std::span(sector).first(kBootRecordBytes))).layout.FatType, ftFat16);
}

// The data area begins at 32 + 2 * 600 = 1232, and 70000 clusters make 2..70001 the valid root
// clusters. A root outside that range only adds a non-error notice: the decode still succeeds and
// RootSector is still derived from it.
TEST(FatBootRecord, Fat32RootClusterChecks) {
    BootParams p;
    p.fat32 = true;
    p.reserved = 32;
    p.fatSize = 600;
    p.totalSectors = 32 + 1200 + 70000;  // 70000 clusters
    const std::pair<std::uint32_t, std::string> cases[] = {
        {2, ""},
        {70001, ""},  // ClusterCount + 1 is the last valid cluster
        {70002, "bad parameter in boot sector: root directory cluster (70002) > count of clusters !"},
        {1, "bad parameter in boot sector: root directory cluster (1) < 2 !"},
        {0, "bad parameter in boot sector: root directory cluster (0) < 2 !"},
    };
    for (const auto& [root, text] : cases) {
        p.rootCluster = root;
        const BootDecode d = decode(p);
        EXPECT_TRUE(d.ok()) << root;
        EXPECT_EQ(d.layout.RootCluster, root);
        // In unsigned 32-bit arithmetic roots 0 and 1 give the expected sectors 1230 and 1231.
        EXPECT_EQ(d.layout.RootSector, (root - 2) * 1 + 1232);
        if (text.empty()) {
            EXPECT_TRUE(d.notices.empty()) << root;
        } else {
            ASSERT_EQ(d.notices.size(), 1u) << root;
            EXPECT_FALSE(d.notices[0].error);
            EXPECT_EQ(d.notices[0].text, text);
        }
    }
}

// 128 sectors per cluster gives 65536 or 524288 bytes. The size is kept as computed, and exceeding
// 32768 yields one notice that is not an error.
TEST(FatBootRecord, ClustersAbove32KiBKeepTheirSizeAndAreNamedAsClusters) {
    for (const std::uint16_t bytes : {512, 4096}) {
        BootParams p = withClusters(100, 128);
        p.bytesPerSector = bytes;
        const BootDecode d = decode(p);
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(d.layout.BytesPerCluster, bytes * 128u);
        ASSERT_EQ(d.notices.size(), 1u);
        EXPECT_FALSE(d.notices[0].error);
        EXPECT_EQ(d.notices[0].text,
                  "bad parameter in boot sector: bytes per cluster (" + std::to_string(bytes * 128) + ") > 32768 !");
    }
}

TEST(FatBootRecord, NoticesNameTheFieldTheyJudgeOnTheDisk) {
    // The record read at device sector 63: each notice lies at that sector plus its field.
    constexpr std::uint64_t kOrigin = 63 * 512;
    // Each case must raise exactly one notice. When none arrives, a default notice is returned so
    // the position check fails instead of indexing an empty vector.
    const auto at = [&](const BootParams& p) {
        const auto sector = MakeBootSector(p);
        const BootDecode d = DecodeFatBootRecord(ByteView(std::span(sector).first(kBootRecordBytes), kOrigin));
        EXPECT_EQ(d.notices.size(), 1u);
        return d.notices.empty() ? BootNotice{} : d.notices[0];
    };
    BootParams root;
    root.fat32 = true;
    root.reserved = 32;
    root.fatSize = 600;
    root.totalSectors = 32 + 1200 + 70000;
    root.rootCluster = 1;
    BootParams noCluster = withClusters(100);
    noCluster.sectorsPerCluster = 0;
    BootParams pastEnd = withClusters(100);
    pastEnd.totalSectors = 40;
    const std::pair<BootParams, std::uint64_t> cases[] = {
        {root, 44}, {withClusters(100, 128), 13}, {noCluster, 13}, {pastEnd, 19}};
    for (const auto& [p, field] : cases) EXPECT_EQ(at(p).at, kOrigin + field);
    EXPECT_EQ(NoticePositionText(at(root), 512), "byte 32300 (sector 63 + 44): ");
    // A disk of 4,096-byte sectors counts the same byte in its own sectors.
    EXPECT_EQ(NoticePositionText(at(root), 4096), "byte 32300 (sector 7 + 3628): ");
    // A notice without a byte position gets no position text.
    EXPECT_EQ(NoticePositionText(BootNotice{true, "the device", std::nullopt}, 512), "");
}

TEST(FatBootRecord, RefusesRecordsWithoutALayout) {
    struct Case {
        const char* what;
        BootParams p;
    };
    std::vector<Case> cases;
    BootParams p = withClusters(100);
    p.bytesPerSector = 0;
    cases.push_back({"no bytes per sector", p});
    p = withClusters(100);
    p.sectorsPerCluster = 0;
    cases.push_back({"no sectors per cluster", p});
    p = withClusters(100);
    // 40 sectors end before the data area would begin at sector 65.
    p.totalSectors = 40;  // the data area would start behind the end
    cases.push_back({"data area past the end", p});
    p = withClusters(100);
    p.fat32 = true;
    // Two FAT copies of 0x80000000 sectors add up to 2^32, one past the 32-bit range.
    p.fatSize = 0x80000000u;  // two copies overflow 32 bits
    p.totalSectors = 1000;
    cases.push_back({"FAT area beyond 32 bits", p});
    for (const Case& c : cases) {
        const BootDecode d = decode(c.p);
        EXPECT_EQ(d.failure, BootFailure::BadParameters) << c.what;
        ASSERT_EQ(d.notices.size(), 1u) << c.what;
        EXPECT_TRUE(d.notices[0].error);
        EXPECT_EQ(d.notices[0].text, kBadParametersText);
    }
    // The fields computed before the fault keep their values.
    p = withClusters(100);
    p.sectorsPerCluster = 0;
    const BootDecode d = decode(p);
    EXPECT_EQ(d.layout.FirstDataSector, 65u);
    EXPECT_EQ(d.layout.ClusterCount, 0u);
}

TEST(FatBootRecord, SectorsOf512To4096BytesGiveTheirLayout) {
    for (const std::uint16_t bytes : {512, 1024, 2048, 4096}) {
        BootParams p = withClusters(100, 4);
        p.bytesPerSector = bytes;
        const BootDecode d = decode(p);
        ASSERT_TRUE(d.ok()) << bytes;
        // 512 root entries of 32 bytes: 16 KiB.
        const std::uint32_t rootSectors = 16384u / bytes;
        EXPECT_EQ(d.layout.RootDirSectors, rootSectors) << bytes;
        EXPECT_EQ(d.layout.FirstDataSector, 33u + rootSectors) << bytes;
        EXPECT_EQ(d.layout.ClusterCount, (p.totalSectors - 33u - rootSectors) / 4) << bytes;
        EXPECT_EQ(d.layout.BytesPerCluster, bytes * 4u) << bytes;
        EXPECT_TRUE(d.notices.empty()) << bytes;
    }
}

TEST(FatBootRecord, OtherSectorSizesAreRefusedNamingTheField) {
    // Both sizes outside 512..4096 and sizes inside that range that are not powers of two are
    // refused; the refusal is the last notice and carries the error flag.
    for (const std::uint16_t bytes : {256, 8192, 1536, 3000, 65535}) {
        BootParams p = withClusters(100);
        p.bytesPerSector = bytes;
        const BootDecode d = decode(p);
        EXPECT_EQ(d.failure, BootFailure::SectorSize) << bytes;
        ASSERT_FALSE(d.notices.empty()) << bytes;
        EXPECT_TRUE(d.notices.back().error);
        EXPECT_EQ(d.notices.back().text, "bad parameter in boot sector: bytes per sector (" + std::to_string(bytes) +
                                             ") is not 512, 1024, 2048 or 4096 !");
    }
}

TEST(FatBootRecord, LabelRunsToTheFirstZeroAndKeepsBlanks) {
    // The label is taken up to its first zero byte; trailing blanks are not trimmed.
    BootParams p = withClusters(100);
    p.label = "SEVENAB    ";
    EXPECT_EQ(decode(p).layout.Label, "SEVENAB    ");
    p.label = std::string("\0ABC", 4);
    EXPECT_EQ(decode(p).layout.Label, "");
    p.label = std::string("AB\0CD", 5);
    EXPECT_EQ(decode(p).layout.Label, "AB");
}

// The preview shows the OEM name and the label field of the record's form whole: zero bytes
// and blanks stay, bytes above 0x7F read as code page 437.
TEST(FatBootRecord, TextsComeFromTheFieldsOfTheRecordsForm) {
    struct Case {
        const char* what;
        bool fat32;
        std::string label;
        std::string shown;
    };
    const Case cases[] = {
        {"FAT16 label at 43", false, "DISK16     ", "DISK16     "},
        {"FAT32 label at 71", true, "DISK32     ", "DISK32     "},
        {"code page 437", false, "\x8E" "BC        ", "\xC3\x84" "BC        "},
        {"zero bytes kept", false, std::string("AB\0CD      ", 11), std::string("AB\0CD      ", 11)},
    };
    for (const Case& c : cases) {
        BootParams p = withClusters(100);
        p.fat32 = c.fat32;
        p.label = c.label;
        auto sector = MakeBootSector(p);
        // The OEM name fills the 8 bytes from offset 3.
        std::copy_n("OEMNAME1", 8, sector.begin() + 3);
        // The other form's label field holds something else, so a wrong offset shows.
        std::copy_n("WRONGFIELD!", 11, sector.begin() + (c.fat32 ? 43 : 71));
        const ByteView record{std::span(sector).first(kBootRecordBytes)};
        // Unlike the layout label, these texts keep zero bytes and blanks whole, and a byte above
        // 0x7F becomes its multi-byte UTF-8 form.
        const BootTexts texts = DecodeBootTexts(record, c.fat32 ? ftFat32 : ftFat16);
        EXPECT_EQ(texts.OemName, "OEMNAME1") << c.what;
        EXPECT_EQ(texts.VolumeLabel, c.shown) << c.what;
    }
}

// A 12-byte buffer is shorter than a boot record: decoding must report failure without reading
// past its end.
TEST(FatBootRecord, ShortRecordGivesNoCrash) {
    const std::vector<std::uint8_t> tiny(12, 0xFF);
    const BootDecode d = DecodeFatBootRecord(ByteView(tiny));
    EXPECT_FALSE(d.ok());
}

}  // namespace
}  // namespace tarvik::fat
