/*
 * Tests RunScan on crafted NTFS volumes. RecordingSink captures everything the scan reports: the
 * fact texts, the record count at loop start, the visited count, each batch of found files, and
 * the finish event. scan() runs over a MemorySource with a ManualClock and can start with the stop
 * flag already set. The events string gets "L" when the loop starts and "F" or "f" when the scan
 * finishes with or without the loop. "LF" is therefore a full run and "f" a scan that gave up
 * before any record was visited. The cases cover fragmented MFTs, records split across extents,
 * large clusters, damaged records, unusable volumes, runs that leave the volume, batching,
 * attribute lists and unreadable sectors.
 */
#include "ntfs/Scan.h"

#include "CraftedNtfs.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvik;
using namespace tarvik::ntfs;
using namespace tarvik::test::ntfs;

namespace {

// Records what the scan reports, in order.
class RecordingSink : public ScanSink {
public:
    void SetFact(ScanFact which, const std::string& text) override { facts[which] = text; }
    // The comma operator sets the count and appends "L" in one statement.
    void LoopStarting(std::uint64_t count) override { recordCount = count, events += "L"; }
    void Visited(std::uint64_t done) override { visited = done; }
    // Each batch arrives by value and its files are moved into one list, so that list keeps the
    // scan's order across batches.
    void Found(std::vector<FoundFile> batch) override {
        batchSizes.push_back(batch.size());
        for (auto& f : batch) files.push_back(std::move(f));
    }
    void Finished(bool loopRan) override { events += loopRan ? "F" : "f"; }

    std::map<ScanFact, std::string> facts;
    std::uint64_t recordCount = 0, visited = 0;
    std::vector<std::size_t> batchSizes;
    std::vector<FoundFile> files;
    std::string events;
};

// RunScan fills geometry through a pointer, so it lives next to the result and the sink it
// describes.
struct Scanned {
    ScanResult result;
    RecordingSink sink;
    TNtfsGeometry geometry;
};

Scanned scan(CraftedVolume& v, bool stopAtOnce = false) {
    platform::MemorySource source(v.bytes());
    platform::ManualClock clock;
    // A stop flag that is already set lets a test see what a scan reports when asked to stop at
    // once.
    std::atomic<bool> stop{stopAtOnce};
    Scanned s;
    s.result = RunScan(source, s.sink, stop, &s.geometry, clock);
    return s;
}

// The content is filler; only the file's size matters to the tests.
Bytes data(std::size_t n) { return residentData(Bytes(n, 0x5A)); }

}  // namespace

TEST(NtfsScan, FollowsAFragmentedMftAndVisitsItsLastCluster) {
    // 4 KiB clusters, 1 KiB records; the MFT lies in three extents, out of order on disk.
    CraftedVolume v(4096, 64);
    // Extents are given as {first cluster, count}. The 5+2+3 clusters at 4 records each give
    // records 0-19 at cluster 4, records 20-27 at cluster 40 and records 28-39 at cluster 20.
    v.setMft({{4, 5}, {40, 2}, {20, 3}}, 40);  // 10 clusters: exactly 40 records
    v.placeRecord(16, deletedFileRecord(u"first.txt", data(10)));
    v.placeRecord(21, deletedFileRecord(u"second extent.bin", data(20)));
    v.placeRecord(39, deletedFileRecord(u"last record", data(30)));  // in the MFT's last cluster
    // This record has flag 1 set and must not be reported, unlike the deleted-file records.
    v.placeRecord(30, record({standardInformation(1, 2), fileName(u"live.txt"), data(5)}, 1));

    const auto s = scan(v);
    EXPECT_TRUE(s.result.loopRan);
    EXPECT_EQ(s.sink.events, "LF");
    EXPECT_EQ(s.sink.recordCount, 40u);
    // Deleted files are only looked for from record 16 on, so 24 of the 40 records are visited.
    EXPECT_EQ(s.sink.visited, 24u);  // records 16 .. 39
    ASSERT_EQ(s.sink.files.size(), 3u);
    EXPECT_EQ(s.sink.files[0].name, "first.txt");
    EXPECT_EQ(s.sink.files[0].position, 4u * 4096 + 16 * 1024);
    EXPECT_EQ(s.sink.files[1].name, "second extent.bin");
    // Record 21 is index 1 within the extent at cluster 40, which holds records 20-27.
    EXPECT_EQ(s.sink.files[1].position, 40u * 4096 + 1 * 1024);
    EXPECT_EQ(s.sink.files[2].name, "last record");
    EXPECT_EQ(s.sink.files[2].record, 39u);
    // Record 39 is index 11 within the extent at cluster 20, which holds records 28-39.
    EXPECT_EQ(s.sink.files[2].position, 20u * 4096 + 11 * 1024);
    EXPECT_EQ(s.sink.files[2].type, "");
    EXPECT_EQ(s.geometry.RecordSize, 1024u);
}

TEST(NtfsScan, FactTextsAreTheWindowsLabels) {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    const auto s = scan(v);
    // The numbers follow from the volume: 64 clusters times 4096 is 262144 bytes, cluster 4 starts
    // at 0x4000, and 10 clusters hold 40960 bytes.
    const std::map<ScanFact, std::string> expected = {
        {ScanFact::DriveName, "File name: "},
        {ScanFact::DriveSerial, "SN: 123456789ABCDEF"},
        {ScanFact::DriveSize, "Size : 262144 Byte"},
        {ScanFact::DriveMFTLocation, "MFT place : 0x4000"},
        {ScanFact::DriveMFTSize, "MFT size : 40960 字节"},
        {ScanFact::DriveMFTRecordsCount, "Files : 40"},
    };
    EXPECT_EQ(s.sink.facts, expected);
}

TEST(NtfsScan, RecordsStraddlingTwoExtentsAreReadWhole) {
    // 512-byte clusters: each 1 KiB record takes two clusters, and the extents split one.
    CraftedVolume v(512, 256);
    // Each 1 KiB record takes two clusters. Record 16 needs MFT clusters 32 and 33: cluster 32 is
    // the last of the 33-cluster extent (disk cluster 40) and cluster 33 is the first of the
    // extent at cluster 100. The 44 clusters give 22 records.
    v.setMft({{8, 33}, {100, 11}}, 22);
    v.placeRecord(16, deletedFileRecord(u"split.txt", data(100)));  // clusters 32 (extent 1) and 33 (extent 2)
    const auto s = scan(v);
    ASSERT_EQ(s.sink.files.size(), 1u);
    EXPECT_EQ(s.sink.files[0].name, "split.txt");
    EXPECT_EQ(s.sink.files[0].position, 40u * 512);
}

TEST(NtfsScan, SixtyFourKiBClusters) {
    CraftedVolume v(65536, 8);
    // A single 64 KiB cluster at cluster 2 holds all 64 records.
    v.setMft({{2, 1}}, 64);
    // The data is non-resident, two clusters at cluster 5, and the reported size is the
    // attribute's 70000 rather than the run length.
    v.placeRecord(63, deletedFileRecord(u"big cluster.dat", nonResidentAttribute(0x80, encodeRuns({{5, 2}}), 70000)));
    const auto s = scan(v);
    EXPECT_EQ(s.geometry.BytesPerCluster, 65536u);
    ASSERT_EQ(s.sink.files.size(), 1u);
    EXPECT_EQ(s.sink.files[0].size, 70000u);
    EXPECT_EQ(s.sink.files[0].position, 2u * 65536 + 63 * 1024);
}

TEST(NtfsScan, DamagedRecordsAreSkippedNotFatal) {
    CraftedVolume v(4096, 64);
    v.setMft({{4, 10}}, 40);
    Bytes badFixup = deletedFileRecord(u"bad fixup", data(1));
    // The last two bytes of each 512-byte sector hold the update-sequence fixup, so changing byte
    // 511 makes the record's fixup check fail.
    badFixup[511] ^= 0xFF;
    v.placeRecord(16, badFixup);
    Bytes zeroLength = deletedFileRecord(u"zero length", data(1));
    // The first attribute starts at 0x38 and its length is at +4; a zero length must not stall the
    // attribute walk.
    putLE(zeroLength, 0x38 + 4, 0, 4);  // the first attribute's length
    v.placeRecord(17, zeroLength);
    // Extreme timestamps do not cause the record to be skipped; it is still reported.
    Bytes hugeTime = record({standardInformation(UINT64_MAX, 1ull << 63), fileName(u"odd times"), data(1)});
    v.placeRecord(18, hugeTime);
    v.placeRecord(19, deletedFileRecord(u"fine", data(1)));
    const auto s = scan(v);
    ASSERT_EQ(s.sink.files.size(), 2u);
    EXPECT_EQ(s.sink.files[0].name, "odd times");
    EXPECT_EQ(s.sink.files[1].name, "fine");
}

TEST(NtfsScan, EndsBeforeTheLoopOnVolumesItCannotUse) {
    // Record 0 lies at byte 16384 (sector 32); its data attribute at 0x38 in it, with the
    // flags at 0x0C and the run list at 0x40 of the attribute. Each error names the place.
    const struct {
        const char* what;
        std::function<void(CraftedVolume&)> damage;
        const char* error;
    } cases[] = {
        {"not NTFS", [](CraftedVolume& v) { v.bytes()[3] = 'X'; },
         "byte 3 (sector 0 + 3): not an NTFS volume (no \"NTFS\" in the boot sector)"},
        {"no sector size", [](CraftedVolume& v) { putLE(v.bytes(), 0x0B, 0, 2); },
         "byte 11 (sector 0 + 11): the NTFS boot sector holds an unusable geometry"},
        {"records of 4 GiB", [](CraftedVolume& v) { putLE(v.bytes(), 0x40, 0xE0, 4); },
         "byte 64 (sector 0 + 64): the NTFS boot sector holds an unusable geometry"},
        {"no MFT record 0", [](CraftedVolume& v) { v.bytes()[4 * 4096] = 'X'; },
         "byte 16384 (sector 32 + 0): the MFT's first record is not valid"},
        {"record 0's second sector torn", [](CraftedVolume& v) { v.bytes()[4 * 4096 + 1022] ^= 0xFF; },
         "byte 17406 (sector 33 + 510): the MFT's first record is not valid"},
        {"compressed MFT data", [](CraftedVolume& v) { v.setMft({{4, 10}}, 40, 0x0001); },
         "byte 16452 (sector 32 + 68): the MFT's data is marked compressed, encrypted or sparse"},
        {"MFT data runs without their end",
         [](CraftedVolume& v) {
             // Run header 0x11 promises one length byte and one offset byte, but only the length
             // 0x0A follows.
             Bytes r = record({nonResidentAttribute(0x80, {0x11, 0x0A}, 40 * 1024)}, 1);
             putLE(r, 0x38 + 4, 0x40 + 2, 4);  // the attribute ends inside its runs
             v.placeRecord(0, r);
         },
         "byte 16504 (sector 32 + 120): the MFT's data runs are corrupt"},
        {"resident MFT data",
         [](CraftedVolume& v) {
             // This is a complete run list, 10 clusters at cluster 4 followed by the end byte, so
             // only the resident flag is at fault.
             Bytes r = record({nonResidentAttribute(0x80, {0x11, 0x0A, 0x04, 0}, 40 * 1024)}, 1);
             r[0x38 + 0x08] = 0;  // marked resident
             v.placeRecord(0, r);
         },
         "byte 16448 (sector 32 + 64): the MFT's data attribute is not non-resident"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedVolume v(4096, 64);
        v.setMft({{4, 10}}, 40);
        c.damage(v);
        const auto s = scan(v);
        EXPECT_FALSE(s.result.loopRan);
        EXPECT_EQ(s.result.error, c.error);
        EXPECT_EQ(s.sink.events, "f");
        EXPECT_TRUE(s.sink.files.empty());
    }
}

TEST(NtfsScan, ACorruptDataSizeOnlyVisitsRecordsOnTheVolume) {
    CraftedVolume v(4096, 64);
    // The 10 clusters hold only 40 records, so the visited count stays at 24 (records 16 to 39).
    // The gap from 40 up to 2^40 - 1 is named in IncompleteScanText rather than read.
    v.setMft({{4, 10}}, 1ull << 40);  // claims a trillion records in 10 clusters
    v.placeRecord(20, deletedFileRecord(u"x", data(1)));
    const auto s = scan(v);
    EXPECT_TRUE(s.result.loopRan);
    EXPECT_EQ(s.sink.facts.at(ScanFact::DriveMFTRecordsCount), "Files : 1099511627776");
    EXPECT_EQ(s.sink.visited, 24u);
    EXPECT_EQ(s.sink.files.size(), 1u);
    EXPECT_EQ(IncompleteScanText(s.result),
              "byte 16504 (sector 32 + 120): MFT record 0: the MFT's data runs cover 40 records, its size says "
              "1099511627776; MFT records 40 to "
              "1099511627775 are not read; deleted files among them are not listed");
}

TEST(NtfsScan, ARunThatLeavesTheVolumeEndsTheMftThereAndIsNamed) {
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
        std::size_t found;
        const char* text;
    } cases[] = {
        {"one run of 2^64-1 clusters", {{4, UINT64_MAX}}, 0,
         "byte 16504 (sector 32 + 120): MFT record 0: a data run of the MFT leaves the volume (18446744073709551615 "
         "clusters from cluster 4, the "
         "volume has 64); MFT records 16 to 39 are not read; deleted files among them are not listed"},
        {"a second run past the end", {{4, 5}, {60, 10}}, 1,
         "byte 16504 (sector 32 + 120): MFT record 0: a data run of the MFT leaves the volume (10 clusters from "
         "cluster 60, the volume has 64); "
         "MFT records 20 to 39 are not read; deleted files among them are not listed"},
        {"runs that end on the last cluster", {{4, 5}, {59, 5}}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedVolume v(4096, 64);
        v.setMft(c.extents, 40);
        v.placeRecord(16, deletedFileRecord(u"first extent", data(10)));
        // Record 21 is placed only when the second extent starts inside the volume.
        if (c.extents.size() > 1 && c.extents[1].first < 64) v.placeRecord(21, deletedFileRecord(u"second", data(10)));
        // Where the MFT would go on if the run were read as it is: a record that is no MFT's.
        v.placeBytes(9 * 4096, record({standardInformation(1, 2), fileName(u"not of the mft"), data(3)}));
        const auto s = scan(v);
        EXPECT_TRUE(s.result.loopRan);
        EXPECT_EQ(s.sink.files.size(), c.found);
        for (const auto& f : s.sink.files) EXPECT_NE(f.name, "not of the mft");
        EXPECT_EQ(IncompleteScanText(s.result), c.text);
    }
}

TEST(NtfsScan, HandsFilesOverInBatchesAndStops) {
    CraftedVolume v(4096, 400);
    // The 1184 deleted records (16 to 1199) arrive in batches of 500, 500 and 184 while the manual
    // clock stands still.
    v.setMft({{4, 300}}, 1200);
    for (std::uint64_t i = 16; i < 1200; ++i) v.placeRecord(i, deletedFileRecord(u"f" + std::u16string(1, u'a' + i % 26), data(1)));
    const auto s = scan(v);
    EXPECT_EQ(s.sink.batchSizes, (std::vector<std::size_t>{500, 500, 184}));
    ASSERT_EQ(s.sink.files.size(), 1184u);
    for (std::size_t i = 0; i < s.sink.files.size(); ++i) ASSERT_EQ(s.sink.files[i].record, 16 + i);

    // With stop set from the start the loop still starts and finishes ("LF") but reports no file.
    const auto stopped = scan(v, true);
    EXPECT_TRUE(stopped.result.loopRan);
    EXPECT_TRUE(stopped.result.stopped);
    EXPECT_TRUE(stopped.sink.files.empty());
    EXPECT_EQ(stopped.sink.events, "LF");
}

TEST(NtfsScan, TimeAlsoClosesABatch) {
    // A clock that moves 10 ms at each look: batches close on time, well before 500 files.
    class MovingClock : public platform::Clock {
    public:
        // Each call advances the clock 10 ms, so the time limit closes batches long before they
        // reach the count limit.
        std::uint32_t tickMs() const override { return now_ += 10; }
        mutable std::uint32_t now_ = 1000;
    } clock;
    CraftedVolume v(4096, 400);
    v.setMft({{4, 300}}, 1200);
    for (std::uint64_t i = 16; i < 1200; ++i) v.placeRecord(i, deletedFileRecord(u"f", data(1)));
    platform::MemorySource source(v.bytes());
    RecordingSink sink;
    std::atomic<bool> stop{false};
    // The geometry pointer may be null when the caller does not need it.
    RunScan(source, sink, stop, nullptr, clock);
    EXPECT_GT(sink.batchSizes.size(), 3u);
    std::size_t total = 0;
    for (auto n : sink.batchSizes) {
        total += n;
        EXPECT_LE(n, kBatchFiles);
    }
    EXPECT_EQ(total, 1184u);
}

TEST(NtfsScan, FollowsTheMftPiecesNamedByRecord0sAttributeList) {
    // Record 0 maps the first 5 clusters; its attribute list puts VCN 5 on in record 15,
    // whose data attribute maps the other two extents.
    CraftedVolume v(4096, 128);
    // Record 0 itself maps only the 5 clusters at cluster 4; the extents at 60 and 90 are
    // reachable only through record 15.
    v.setMft({{4, 5}, {60, 2}, {90, 3}}, 40);
    const auto entry = [](std::uint32_t type, std::uint64_t vcn, std::uint64_t record) {
        Bytes e(0x20, 0);
        putLE(e, 0x00, type, 4);
        putLE(e, 0x04, 0x20, 2);
        putLE(e, 0x08, vcn, 8);
        // The top 16 bits carry a sequence number, which has to be masked off to find record 15.
        putLE(e, 0x10, record | (std::uint64_t{3} << 48), 8);  // sequence number in the top bits
        return e;
    };
    Bytes list = entry(0x10, 0, 0);
    for (const Bytes& e : {entry(0x80, 0, 0), entry(0x80, 5, 15)}) list.insert(list.end(), e.begin(), e.end());
    // The attribute list (type 0x20) names record 0 for VCN 0 and record 15 for VCN 5, while
    // record 0's data attribute declares the full 40 KiB size.
    v.placeRecord(0, record({residentAttribute(0x20, list), nonResidentAttribute(0x80, encodeRuns({{4, 5}}), 40 * 1024)}, 1));
    Bytes piece = nonResidentAttribute(0x80, encodeRuns({{60, 2}, {90, 3}}), 0);
    // The piece's starting VCN is set to 5 at offset 0x10 of the attribute.
    putLE(piece, 0x10, 5, 8);
    v.placeRecord(15, record({piece}, 1));
    v.placeRecord(25, deletedFileRecord(u"in the second piece", data(1)));
    v.placeRecord(39, deletedFileRecord(u"last", data(1)));

    const auto s = scan(v);
    ASSERT_TRUE(s.result.loopRan) << s.result.error;
    EXPECT_EQ(s.sink.visited, 24u);
    ASSERT_EQ(s.sink.files.size(), 2u);
    // Record 25 is index 5 within the extent at cluster 60, and record 39 is index 11 within the
    // extent at cluster 90.
    EXPECT_EQ(s.sink.files[0].position, 60u * 4096 + 5 * 1024);
    EXPECT_EQ(s.sink.files[1].position, 90u * 4096 + 11 * 1024);

    // Without the piece (its record damaged) the walk ends with the first piece.
    Bytes broken = record({piece}, 1);
    // The record loses its signature, so the piece that maps VCN 5 onward cannot be read.
    broken[0] = 'X';
    v.placeRecord(15, broken);
    const auto cut = scan(v);
    EXPECT_EQ(cut.sink.visited, 4u);  // records 16 .. 19 of the first 5 clusters
    EXPECT_TRUE(cut.sink.files.empty());
}

TEST(NtfsScan, AnUnreadableSectorCostsOnlyTheRecordsInIt) {
    // Reads that touch one bad 512-byte sector fail; the chunk around it is read again
    // record by record.
    class BadSectorSource : public platform::MemorySource {
    public:
        BadSectorSource(Bytes bytes, std::uint64_t bad) : MemorySource(std::move(bytes)), bad_(bad) {}
        platform::ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
            // Any read that overlaps the bad sector fails, including a large chunk read that spans
            // it.
            if (offset < bad_ + 512 && bad_ < offset + out.size()) return platform::ReadStatus::failure(5, offset, out.size());
            return MemorySource::readAt(offset, out);
        }

    private:
        std::uint64_t bad_;
    };
    CraftedVolume v(4096, 400);
    v.setMft({{4, 300}}, 1200);
    for (std::uint64_t i = 16; i < 1200; ++i) v.placeRecord(i, deletedFileRecord(u"f", data(1)));
    // The bad sector is the second half of record 300.
    BadSectorSource source(v.bytes(), v.recordPosition(300) + 512);
    RecordingSink sink;
    std::atomic<bool> stop{false};
    const auto result = RunScan(source, sink, stop, nullptr);
    EXPECT_TRUE(result.loopRan);
    // Every record is still visited after the chunk is re-read record by record, and only record
    // 300 is lost.
    EXPECT_EQ(sink.visited, 1184u);
    ASSERT_EQ(sink.files.size(), 1183u);
    for (const auto& f : sink.files) EXPECT_NE(f.record, 300u);
}
