#include "ntfs/Attributes.h"
#include "ntfs/DeletedFile.h"
#include "ntfs/Fixups.h"

#include "CraftedNtfs.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;

namespace {

std::optional<FoundFile> decode(Bytes r) {
    TNtfsGeometry g;
    g.BytesPerSector = 512;
    if (!ApplyFixups(r)) return std::nullopt;
    return DecodeDeletedFile(r, 42, 0x400);
}

const Bytes kInfo = standardInformation(111, 222);
const Bytes kName = fileName(u"report.final.pdf");
const Bytes kData = residentData(Bytes(37, 0xAB));

}  // namespace

TEST(NtfsDeletedFile, OnlyFreeRecordsWithAllThreeAttributesCount) {
    const struct {
        const char* what;
        Bytes record;
        bool listed;
    } cases[] = {
        {"deleted file", record({kInfo, kName, kData}, 0), true},
        {"live file", record({kInfo, kName, kData}, 1), false},
        {"deleted directory", record({kInfo, kName, kData}, 2), false},
        {"no standard information", record({kName, kData}, 0), false},
        {"no file name", record({kInfo, kData}, 0), false},
        {"only a DOS name", record({kInfo, fileName(u"REPORT~1.PDF", nsDos), kData}, 0), false},
        {"no data", record({kInfo, kName}, 0), false},
        {"attribute of length 0 ends the walk", [] {
             Bytes bad = kInfo;
             putLE(bad, 4, 0, 4);
             return record({bad, kName, kData}, 0);
         }(), false},
        {"attribute running past the record", [] {
             Bytes bad = kData;
             putLE(bad, 4, 0x10000, 4);
             return record({kInfo, kName, bad}, 0);
         }(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.record).has_value(), c.listed);
    }
}

TEST(NtfsDeletedFile, TakesNameTypeSizeAndTimes) {
    auto found = decode(record({kInfo, fileName(u"R~1", nsDos), fileName(u"Łódź.tar.gz", nsPosix), kData}, 0));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Łódź.tar.gz");
    EXPECT_EQ(found->type, ".gz");
    EXPECT_EQ(found->size, 37u);
    EXPECT_EQ(found->created, 111u);
    EXPECT_EQ(found->modified, 222u);
    EXPECT_EQ(found->record, 42u);
    EXPECT_EQ(found->position, 0x400u);

    auto empty = decode(record({kInfo, kName, residentData({})}, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 0u);
    auto big = decode(record({kInfo, kName, nonResidentAttribute(0x80, encodeRuns({{9, 3000}}), 12'000'000'000ull)}, 0));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size, 12'000'000'000ull);
}

TEST(NtfsDeletedFile, ExtensionIsFromTheLastDot) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"README", ""}, {"a.txt", ".txt"}, {"archive.tar.gz", ".gz"}, {".profile", ".profile"},
        {"dir.d\\file", ""}, {"c:name", ""}, {"x.y:stream", ""}, {"name.", "."},
        {"../../x", ""},      {"a.b/c", ""},   {"../x.txt", ".txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.name), c.type) << c.name;
}

TEST(NtfsDeletedFile, PositionCaptionBothWays) {
    EXPECT_EQ(PositionCaption(1024), "0x400");
    EXPECT_EQ(PositionCaption(0), "0x00");
    EXPECT_EQ(PositionCaption(0xABCDEF0123ull), "0xABCDEF0123");
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0x400", 1024},   {"0X4a", 74},      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
        {"400", {}},       {"0x", {}},        {"0x4G", {}},
        {"0x10000000000000000", {}},          {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePositionCaption(c.text), c.value) << c.text;
}
