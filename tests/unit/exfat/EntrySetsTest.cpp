// exFAT directory entries: file entry sets with their checksum, deleted sets, the root's
// special entries, and what is passed over (each named with its position).
#include "ExfatEntryBuilder.h"
#include "exfat/UpcaseTable.h"

#include <gtest/gtest.h>

#include <functional>

#include <vector>

namespace tarvik::exfat {
namespace {

TEST(ExfatEntrySets, DecodesALiveSet) {
    // Entry set with attributes 20h, first cluster 7, length 9000 and flags 03h, whose bit 1 marks
    // no FAT chain; the zero entry after it ends the directory.
    const Bytes dir = entrySet(u"A long file name with spaces.dat", 0x20, 7, 9000, 0x03) + entry(0);
    // The view is based at byte 4096, so the set's position is reported as 4096.
    const auto c = DecodeDirectory(ByteView(dir, 4096), false);
    ASSERT_EQ(c.sets.size(), 1u);
    const EntrySet& s = c.sets[0];
    EXPECT_EQ(s.name, "A long file name with spaces.dat");
    EXPECT_TRUE(s.inUse);
    EXPECT_TRUE(s.checksumOk);
    EXPECT_FALSE(s.folder());
    EXPECT_TRUE(s.noFatChain());
    EXPECT_EQ(s.firstCluster, 7u);
    EXPECT_EQ(s.dataLength, 9000u);
    EXPECT_EQ(s.position, 4096u);
    EXPECT_EQ(s.modified.text(), "2021-03-04 05:06:07.89 +01:00");
    EXPECT_TRUE(c.ended);
    EXPECT_TRUE(c.problems.empty());
}

TEST(ExfatEntrySets, DeletedSetsOnlyWhenAskedWithTheirChecksum) {
    // A deleted file set followed by a live folder set with attribute 10h.
    const Bytes dir = entrySet(u"gone.bin", 0x20, 50, 50000, 0x03, true) + entrySet(u"DCIM", 0x10, 6, 4096) + entry(0);
    // Without asking for deleted sets, only the folder is returned.
    const auto live = DecodeDirectory(ByteView(dir), false);
    ASSERT_EQ(live.sets.size(), 1u);
    EXPECT_EQ(live.sets[0].name, "DCIM");
    EXPECT_TRUE(live.sets[0].folder());
    const auto all = DecodeDirectory(ByteView(dir), true);
    ASSERT_EQ(all.sets.size(), 2u);
    EXPECT_EQ(all.sets[0].name, "gone.bin");
    EXPECT_FALSE(all.sets[0].inUse);
    EXPECT_TRUE(all.sets[0].checksumOk);  // summed with its in-use bits put back
}

TEST(ExfatEntrySets, WrongChecksumIsListedAndNamed) {
    Bytes dir = entrySet(u"readme.txt", 0x20, 9, 1200);
    dir[70] ^= 0x01;  // a name unit changed after the sum
    // Based at 8192, so the problem names the set's start, not the spoiled byte.
    const auto c = DecodeDirectory(ByteView(dir, 8192), false);
    ASSERT_EQ(c.sets.size(), 1u);
    EXPECT_FALSE(c.sets[0].checksumOk);
    ASSERT_EQ(c.problems.size(), 1u);
    EXPECT_EQ(c.problems[0].position, 8192u);
    EXPECT_NE(c.problems[0].what.find("checksum"), std::string::npos) << c.problems[0].what;
}

TEST(ExfatEntrySets, SetsOfTheWrongShapeArePassedOver) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* says;
    };
    // Each case spoils one part of a valid three-entry set: the secondary count at byte 1, the
    // second entry's type at byte 32, the name length at byte 35, or the length of the data.
    const Case cases[] = {
        {"one secondary", [](Bytes& b) { b[1] = 1; }, "1 secondary"},
        {"nineteen secondaries", [](Bytes& b) { b[1] = 19; }, "19 secondary"},
        {"no stream after the file entry", [](Bytes& b) { b[32] = 0xC1; }, "stream"},
        {"a name longer than its entries", [](Bytes& b) { b[35] = 40; }, "whole name"},
        {"cut off by the end", [](Bytes& b) { b.resize(64); }, "cut off"},
    };
    for (const Case& c : cases) {
        Bytes dir = entrySet(u"x.txt", 0x20, 9, 10);
        c.spoil(dir);
        // Deleted sets are included, so a rejection here comes from the set's shape alone.
        const auto d = DecodeDirectory(ByteView(dir), true);
        EXPECT_TRUE(d.sets.empty()) << c.what;
        ASSERT_FALSE(d.problems.empty()) << c.what;
        EXPECT_NE(d.problems[0].what.find(c.says), std::string::npos) << c.what << ": " << d.problems[0].what;
    }
}

TEST(ExfatEntrySets, RootEntriesAndTheEnd) {
    // Label entry: byte 1 holds the count of UTF-16 units, 7, and the units start at byte 2.
    Bytes label = entry(0x83);
    label[1] = 7;
    const std::u16string text = u"CARD 64";
    for (std::size_t i = 0; i < text.size(); ++i) putLE(label, 2 + 2 * i, text[i], 2);
    Bytes bitmap = entry(0x81);
    // Bitmap first cluster at byte 20 and data length at byte 24.
    putLE(bitmap, 20, 2, 4);
    putLE(bitmap, 24, 1984, 8);
    Bytes upcase = entry(0x82);
    // Up-case checksum at byte 4, then its first cluster and length at the same offsets as the
    // bitmap's.
    putLE(upcase, 4, 0xE619D30D, 4);
    putLE(upcase, 20, 3, 4);
    putLE(upcase, 24, 5836, 8);
    Bytes guid = entry(0xA0);
    // GUID bytes 1 to 16 from byte 6 on, so the last one is 16.
    for (int i = 0; i < 16; ++i) guid[6 + i] = static_cast<std::uint8_t>(i + 1);
    // The end entry comes before a live set, which must therefore not be decoded.
    const Bytes dir = label + bitmap + upcase + guid + entry(0) + entrySet(u"after.end", 0x20, 9, 1);
    const auto c = DecodeDirectory(ByteView(dir), true);
    EXPECT_EQ(c.label.value_or("-"), "CARD 64");
    ASSERT_EQ(c.bitmaps.size(), 1u);
    EXPECT_EQ(c.bitmaps[0].firstCluster, 2u);
    EXPECT_EQ(c.bitmaps[0].length, 1984u);
    ASSERT_TRUE(c.upcase);
    EXPECT_EQ(c.upcase->checksum, 0xE619D30Du);
    ASSERT_TRUE(c.guid);
    EXPECT_EQ((*c.guid)[15], 16);
    EXPECT_TRUE(c.ended);
    EXPECT_TRUE(c.sets.empty());  // nothing past the end entry
}

TEST(ExfatUpcase, CompressedTableAndNames) {
    // Identity for 0..0x60, then a..c to A..C, then identity for 3 more.
    Bytes table;
    // Stores one 16-bit unit little-endian, as the table holds it.
    const auto unit = [&](std::uint16_t u) { table.push_back(u & 0xFF), table.push_back(u >> 8); };
    // FFFFh followed by a count marks a run of that many identity mappings.
    unit(0xFFFF), unit(0x61);
    unit('A'), unit('B'), unit('C');
    unit(0xFFFF), unit(3);
    const UpcaseTable t = UpcaseTable::Decode(table);
    EXPECT_EQ(t.upcase('a'), 'A');
    EXPECT_EQ(t.upcase('c'), 'C');
    EXPECT_EQ(t.upcase('d'), 'd');  // the table has no capital for it
    EXPECT_EQ(t.upcase(0x20), 0x20);
    // Units beyond the table's mapped range come back unchanged.
    EXPECT_EQ(t.upcase(0x4E00), 0x4E00);  // past the table's end
    EXPECT_TRUE(t.sameName("abc", "ABC"));
    // 'd' maps to itself, so "abd" and "ABD" differ.
    EXPECT_FALSE(t.sameName("abd", "ABD"));
    // The default table knows ASCII only; ä is no capital of Ä there.
    EXPECT_TRUE(UpcaseTable().sameName("ReadMe.TXT", "README.txt"));
    EXPECT_FALSE(UpcaseTable().sameName("readme.txt", "readme.tx"));
    // 1, then 0x80000000 + 0 + 2, then 0 + 0x40000001 + 3.
    EXPECT_EQ(UpcaseTable::Checksum(Bytes{1, 2, 3}), 0x40000004u);
}

TEST(ExfatTimes, TenMillisecondsAndOffsets) {
    struct Case {
        std::uint32_t stamp;
        std::uint8_t tenMs, offset;
        const char* text;
        const char* iso;
    };
    // Year 41 from 1980 is 2021, then month 3, day 4 and 05:06; the seconds field counts
    // two-second steps, so 3 is 6 seconds.
    const std::uint32_t base = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 3u;  // 05:06:06
    // The ten-millisecond count adds 0 to 1.99 s (189 gives 07.89); the offset byte needs its top
    // bit to be valid and holds a signed count of 15-minute steps in its low seven bits (84h is +1
    // h, ECh is -20 steps).
    const Case cases[] = {
        {base, 0, 0, "2021-03-04 05:06:06.00", "2021-03-04T05:06:06.00"},
        {base, 189, 0x80, "2021-03-04 05:06:07.89 +00:00", "2021-03-04T05:06:07.89+00:00"},
        {base, 5, 0x84, "2021-03-04 05:06:06.05 +01:00", "2021-03-04T05:06:06.05+01:00"},
        {base, 0, 0xEC, "2021-03-04 05:06:06.00 -05:00", "2021-03-04T05:06:06.00-05:00"},  // -20 quarters
        {base, 0, 0x04, "2021-03-04 05:06:06.00", "2021-03-04T05:06:06.00"},              // offset not valid
        {0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        const ExfatTime t = DecodeExfatTime(c.stamp, c.tenMs, c.offset);
        EXPECT_EQ(t.text(), c.text);
        EXPECT_EQ(t.iso(), c.iso);
    }
    // The +01:00 stamp is the same local time one hour earlier in UTC.
    EXPECT_EQ(DecodeExfatTime(base, 0, 0x80).unixSeconds(), 1614834366);
    EXPECT_EQ(DecodeExfatTime(base, 0, 0x84).unixSeconds(), 1614834366 - 3600);
}

}  // namespace
}  // namespace tarvik::exfat
