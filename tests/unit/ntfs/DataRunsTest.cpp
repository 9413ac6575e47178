#include "ntfs/DataRuns.h"

#include "CraftedNtfs.h"

#include <gtest/gtest.h>

using namespace tarvik;
using namespace tarvik::ntfs;
using tarvik::test::ntfs::Bytes;

namespace {

struct RunCase {
    const char* what;
    Bytes runList;
    bool ok;
    std::vector<DataRun> runs;
};

}  // namespace

TEST(NtfsDataRuns, DecodesTheRunListsOfTheTable) {
    const std::vector<RunCase> cases = {
        {"one run", {0x21, 0x02, 0x00, 0x01, 0x00}, true, {{256, 2, false}}},
        {"empty list", {0x00}, true, {}},
        {"second run 0xF0 goes 16 clusters back", {0x11, 0x04, 0x64, 0x11, 0x02, 0xF0, 0x00}, true,
         {{100, 4, false}, {84, 2, false}}},
        {"first run 0xF0 is cluster 240", {0x11, 0x03, 0xF0, 0x00}, true, {{240, 3, false}}},
        {"sparse run in the middle", {0x11, 0x02, 0x0A, 0x01, 0x05, 0x11, 0x01, 0x0A, 0x00}, true,
         {{10, 2, false}, {0, 5, true}, {20, 1, false}}},
        {"offset 0 is sparse", {0x11, 0x02, 0x00, 0x00}, true, {{0, 2, true}}},
        {"two-byte negative offset", {0x21, 0x01, 0x00, 0x10, 0x21, 0x01, 0x00, 0xF8, 0x00}, true,
         {{0x1000, 1, false}, {0x800, 1, false}}},
        {"no 0 byte before the end", {0x11, 0x02, 0x0A}, false, {}},
        {"run bytes past the end", {0x31, 0x02, 0x0A}, false, {}},
        {"more than 8 length bytes", {0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x00}, false, {}},
        {"cluster below 0", {0x11, 0x01, 0x02, 0x11, 0x01, 0xF0, 0x00}, false, {}},
        // Decoded as it stands: whether it fits the volume is the caller's to judge.
        {"2^64-1 clusters", {0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00}, true,
         {{4, UINT64_MAX, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = DecodeDataRunsAt(ByteView(c.runList), 0);
        EXPECT_EQ(list.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(list.runs, c.runs);
        }
    }
}

TEST(NtfsDataRuns, StartAtTheOffsetInTheAttributeAndEndWithIt) {
    using namespace tarvik::test::ntfs;
    const Bytes attribute = nonResidentAttribute(0x80, encodeRuns({{50, 3}, {0, 2}, {7, 1}}), 6 * 4096);
    const auto list = DecodeDataRuns(ByteView(attribute));
    ASSERT_TRUE(list.ok);
    ASSERT_EQ(list.runs.size(), 3u);
    EXPECT_EQ(list.runs[0].lcn, 50u);
    EXPECT_TRUE(list.runs[1].sparse);
    EXPECT_EQ(list.runs[2].lcn, 7u);

    Bytes cut = attribute;
    cut.resize(0x40 + 2);  // the list stops inside its first run
    EXPECT_FALSE(DecodeDataRuns(ByteView(cut)).ok);
    Bytes badOffset = attribute;
    putLE(badOffset, 0x20, 0xFFF0, 2);  // run list offset past the attribute's end
    EXPECT_FALSE(DecodeDataRuns(ByteView(badOffset)).ok);
}
