#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"
#include "ntfs/BootSector.h"
#include "ntfs/DataStreams.h"
#include "ntfs/Fixups.h"
#include "ntfs/RecordAttributes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;
using namespace tarvik::ntfs;

namespace {

std::vector<std::uint8_t> bootSector(std::uint16_t bytesPerSector, std::uint8_t sectorsPerCluster,
                                     std::uint32_t clustersPerRecord, const char* oem = "NTFS    ") {
    std::vector<std::uint8_t> b(512, 0);
    for (int i = 0; i < 8; ++i) b[3 + i] = static_cast<std::uint8_t>(oem[i]);
    putLE(b, 0x0B, bytesPerSector, 2);
    b[0x0D] = sectorsPerCluster;
    putLE(b, 0x28, 20000, 8);
    putLE(b, 0x30, 4, 8);
    putLE(b, 0x40, clustersPerRecord, 4);
    putLE(b, 0x48, 0x1234ABCDull, 8);
    return b;
}

// A 1024-byte record of two 512-byte sectors with the update sequence 0x0001 in place.
std::vector<std::uint8_t> record(std::uint16_t usn = 0x0001, std::uint16_t entries = 3) {
    std::vector<std::uint8_t> r(1024, 0);
    std::copy_n("FILE", 4, r.begin());
    putLE(r, 0x04, 0x30, 2);
    putLE(r, 0x06, entries, 2);
    putLE(r, 0x30, usn, 2);
    putLE(r, 0x32, 0xAABB, 2);  // saved last bytes of sector 1
    putLE(r, 0x34, 0xCCDD, 2);  // of sector 2
    putLE(r, 510, usn, 2);
    putLE(r, 1022, usn, 2);
    putLE(r, 0x14, 0x38, 2);
    return r;
}

// Appends an attribute of the given type and length at `at`; returns the offset after it.
std::size_t attribute(std::vector<std::uint8_t>& r, std::size_t at, std::uint32_t type, std::uint32_t length,
                      std::uint8_t nameSpace = nsWin32) {
    putLE(r, at, type, 4);
    putLE(r, at + 4, length, 4);
    if (type == atFileName && at + 0x59 < r.size()) r[at + 0x59] = nameSpace;
    return at + length;
}

}  // namespace

TEST(NtfsBootSector, RecordSizeRuleAndOemCheck) {
    auto a = ParseGeometry(ByteView(bootSector(512, 8, 0xF6)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->geometry.BytesPerCluster, 4096u);
    EXPECT_EQ(a->geometry.RecordSize, 1024u);
    EXPECT_EQ(a->mftOffset, 4u * 4096);
    EXPECT_EQ(a->volumeBytes, 20000u * 512);
    EXPECT_EQ(SerialText(a->serialNumber), "1234ABCD");
    EXPECT_EQ(SerialText(0xAB), "000000AB");

    auto b = ParseGeometry(ByteView(bootSector(512, 1, 0x02)));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->geometry.RecordSize, 1024u);
    EXPECT_EQ(ParseGeometry(ByteView(bootSector(512, 8, 0xF4)))->geometry.RecordSize, 4096u);

    // 64 KiB clusters: 4096 bytes × 16 sectors must not wrap to 0.
    auto big = ParseGeometry(ByteView(bootSector(4096, 16, 0xF6)));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->geometry.BytesPerCluster, 65536u);
    EXPECT_EQ(big->mftOffset, 4u * 65536);

    EXPECT_TRUE(ParseGeometry(ByteView(bootSector(512, 8, 0xF6, "NTFSxyzw"))));
    for (const char* other : {"XTFS    ", "NXFS    ", "NTXS    ", "NTFX    "})
        EXPECT_FALSE(ParseGeometry(ByteView(bootSector(512, 8, 0xF6, other)))) << other;
    EXPECT_FALSE(ParseGeometry(ByteView(bootSector(0, 8, 0xF6))));  // no sector size
    EXPECT_FALSE(ParseGeometry(ByteView(bootSector(512, 128, 0x7F))));  // 127 clusters per record
    EXPECT_FALSE(ParseGeometry(ByteView(bootSector(512, 8, 0xE0))));    // 2^32 bytes per record
    EXPECT_FALSE(ParseGeometry(ByteView(std::vector<std::uint8_t>(10, 0))));
}

TEST(NtfsBootSector, ClustersAbove64KiBByANegativeExponent) {
    // The sectors-per-cluster byte above 0x80 is 2^(256 - value) sectors, up to 2 MiB clusters.
    struct Case {
        std::uint16_t bytesPerSector;
        std::uint8_t byte;
        std::uint32_t sectors;  // 0: refused
        std::uint32_t clusterBytes;
    } cases[] = {
        {512, 0x08, 8, 4096},
        {512, 0x80, 128, 65536},           // the largest count the byte holds as it is
        {512, 0xF8, 256, 131072},
        {512, 0xF4, 4096, 2u << 20},       // 2 MiB, as Windows and mkntfs -c 2097152 make it
        {4096, 0xF7, 512, 2u << 20},       // 2 MiB of 4 KiB sectors
        {512, 0xF3, 0, 0},                 // 4 MiB: larger than any NTFS cluster
        {4096, 0xF4, 0, 0},                // 16 MiB
        {512, 0x81, 0, 0},                 // 2^127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        const auto info = ParseGeometry(ByteView(bootSector(c.bytesPerSector, c.byte, 0xF6)));
        if (c.sectors == 0) {
            EXPECT_FALSE(info);
            continue;
        }
        ASSERT_TRUE(info);
        EXPECT_EQ(info->geometry.SectorsPerCluster, c.sectors);
        EXPECT_EQ(info->geometry.BytesPerCluster, c.clusterBytes);
        EXPECT_EQ(info->geometry.RecordSize, 1024u);
        EXPECT_EQ(info->mftOffset, 4ull * c.clusterBytes);
    }
}

TEST(NtfsFixups, ChecksAndRestoresSectorEnds) {
    auto r = record();
    ASSERT_TRUE(ApplyFixups(r));
    EXPECT_EQ(ByteView(r).u16or0(510), 0xAABB);
    EXPECT_EQ(ByteView(r).u16or0(1022), 0xCCDD);

    auto one = record(0x0001, 1);
    const auto before = one;
    EXPECT_TRUE(ApplyFixups(one));
    EXPECT_EQ(one, before);

    auto halfWrong = record();
    halfWrong[1023] ^= 0xFF;  // only the second byte of sector 2's end differs
    EXPECT_FALSE(ApplyFixups(halfWrong));

    auto noSignature = record();
    noSignature[0] = 'B';
    EXPECT_FALSE(ApplyFixups(noSignature));

    auto pastEnd = record(0x0001, 4);  // a third sector that the buffer does not hold
    EXPECT_FALSE(ApplyFixups(pastEnd));
    auto arrayPastEnd = record();
    putLE(arrayPastEnd, 0x04, 1022, 2);
    EXPECT_FALSE(ApplyFixups(arrayPastEnd));
}

TEST(NtfsFixups, TheStrideIsFiveHundredTwelveBytesWhateverTheSectorSize) {
    // A 4,096-byte record, as mkntfs writes it on a disk of 4,096-byte sectors: 9 entries.
    std::vector<std::uint8_t> r(4096, 0);
    std::copy_n("FILE", 4, r.begin());
    putLE(r, 0x04, 0x30, 2);
    putLE(r, 0x06, 9, 2);
    putLE(r, 0x30, 0x0007, 2);
    for (std::size_t i = 1; i <= 8; ++i) {
        putLE(r, 0x30 + 2 * i, 0x1100 + i, 2);
        putLE(r, i * 512 - 2, 0x0007, 2);
    }
    ASSERT_TRUE(ApplyFixups(r));
    for (std::size_t i = 1; i <= 8; ++i) EXPECT_EQ(ByteView(r).u16or0(i * 512 - 2), 0x1100 + i) << i;
}

TEST(NtfsAttributes, FindsTypesAndSkipsDosNames) {
    auto r = record();
    std::size_t at = attribute(r, 0x38, atStandardInformation, 0x60);
    const std::size_t dosAt = at;
    at = attribute(r, at, atFileName, 0x68, nsDos);
    const std::size_t win32At = at;
    at = attribute(r, at, atFileName, 0x70, nsWin32);
    at = attribute(r, at, atData, 0x18);
    putLE(r, at, atEnd, 4);

    auto withSkip = FindAttribute(r, atFileName, true);
    ASSERT_EQ(withSkip.size(), 0x70u);
    EXPECT_EQ(withSkip[0x59], nsWin32);
    auto withoutSkip = FindAttribute(r, atFileName, false);
    ASSERT_EQ(withoutSkip.size(), 0x68u);
    EXPECT_EQ(withoutSkip[0x59], nsDos);
    EXPECT_EQ(FindAttribute(r, atData, false).size(), 0x18u);
    EXPECT_TRUE(FindAttribute(r, atVolumeName, false).empty());

    r[dosAt + 0x59] = nsWin32AndDos;  // returned at once with the skip
    EXPECT_EQ(FindAttribute(r, atFileName, true).size(), 0x68u);
    r[dosAt + 0x59] = 7;  // an unknown name space is skipped like DOS
    EXPECT_EQ(FindAttribute(r, atFileName, true).size(), 0x70u);
    (void)win32At;
}

// The scan's one walk finds the very attributes that the lookups one by one find, in records
// whose order is unusual or whose lengths are damaged.
TEST(NtfsAttributes, OneWalkFindsWhatEachLookupFinds) {
    std::vector<std::vector<std::uint8_t>> records;
    auto r = record();  // a DOS name first, a stream before the unnamed data, an attribute list
    std::size_t at = attribute(r, 0x38, kAttributeListType, 0x20);
    at = attribute(r, at, atStandardInformation, 0x60);
    at = attribute(r, at, atFileName, 0x68, nsDos);
    at = attribute(r, at, atFileName, 0x70, nsPosix);
    const std::size_t stream = at;
    at = attribute(r, at, atData, 0x28);
    r[stream + attr::kNameLength] = 2;
    at = attribute(r, at, atData, 0x18);
    at = attribute(r, at, atData, 0x20);  // a second unnamed one is not taken
    putLE(r, at, atEnd, 4);
    records.push_back(r);
    auto plain = record();
    at = attribute(plain, 0x38, atStandardInformation, 0x60);
    at = attribute(plain, at, atFileName, 0x68, nsWin32AndDos);
    at = attribute(plain, at, atData, 0x18);
    putLE(plain, at, atEnd, 4);
    records.push_back(plain);
    auto cut = plain;  // the data reaches past the record
    putLE(cut, 0x38 + 0x60 + 0x68 + 4, 0x7FFFFFFF, 4);
    records.push_back(cut);
    auto zero = plain;  // a zero length ends the walk before the name
    putLE(zero, 0x38 + 0x60 + 4, 0, 4);
    records.push_back(zero);
    auto offsetPastEnd = plain;
    putLE(offsetPastEnd, 0x14, 0xFFFE, 2);
    records.push_back(offsetPastEnd);

    const auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
        return a.data() == b.data() && a.size() == b.size();
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& bytes = records[i];
        const RecordAttributes found = AttributesOf(bytes);
        EXPECT_TRUE(same(found.standardInformation, AttributeIn(bytes, atStandardInformation, false)));
        EXPECT_TRUE(same(found.fileName, AttributeIn(bytes, atFileName, true)));
        EXPECT_TRUE(same(found.unnamedData, UnnamedDataIn(bytes)));
        EXPECT_EQ(found.namedData, !NamedDataStreams(bytes).empty());
        EXPECT_EQ(found.attributeList, !AttributeIn(bytes, kAttributeListType, false).empty());
    }
    const RecordAttributes first = AttributesOf(records[0]);
    EXPECT_EQ(first.fileName.size(), 0x70u);
    EXPECT_EQ(first.unnamedData.size(), 0x18u);
    EXPECT_TRUE(first.namedData && first.attributeList);
    EXPECT_TRUE(AttributesOf(records[3]).fileName.empty());
}

TEST(NtfsAttributes, CorruptLengthsEndTheWalk) {
    auto zero = record();
    attribute(zero, 0x38, atStandardInformation, 0);
    EXPECT_TRUE(FindAttribute(zero, atData, false).empty());

    auto huge = record();
    std::size_t at = attribute(huge, 0x38, atStandardInformation, 0x60);
    attribute(huge, at, atData, 0x7FFFFFFF);  // longer than the record: cut to what is there
    EXPECT_EQ(FindAttribute(huge, atData, false).size(), 1024 - at);
    attribute(huge, 0x38, atStandardInformation, 0xFFFFFFF0);
    EXPECT_TRUE(FindAttribute(huge, atData, false).empty());

    auto firstPastEnd = record();
    putLE(firstPastEnd, 0x14, 0xFFFE, 2);
    EXPECT_TRUE(FindAttribute(firstPastEnd, atData, false).empty());

    // Not a record: a run of attributes from offset 0.
    std::vector<std::uint8_t> run(0x40, 0);
    attribute(run, 0, atData, 0x20);
    putLE(run, 0x20, atEnd, 4);
    EXPECT_EQ(FindAttribute(run, atData, false).size(), 0x20u);
}
