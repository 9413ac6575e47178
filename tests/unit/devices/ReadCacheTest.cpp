// The read-ahead cache of TDevice: line fills, partial service, the end of the device,
// priorities and the victim, destruction, failed fills; counted in device reads.
#include "DiskTestSupport.h"
#include "TestEngine.h"
#include "devices/Device.h"
#include "devices/ReadCache.h"
#include "diskio/SectorSource.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::DiskScope;
using test::FaultySource;
using test::PatternSource;

// One device read as the tests count it: first sector and sector count, both in 512-byte units
// since every fixture source here uses that size; defaulted equality lets whole vectors of reads
// be compared.
struct DeviceRead {
    std::uint64_t firstSector, sectors;
    bool operator==(const DeviceRead&) const = default;
};

// The reads of one ReadPhysicalSectors call come as 64 KiB chunks; joined, they are one
// device read.
std::vector<DeviceRead> deviceReads(const FaultySource& source) {
    std::vector<DeviceRead> out;
    std::uint64_t end = 0;
    // A chunk joins the previous entry only when the previous chunk was a full 64 KiB and this one
    // starts where it ended. A fill of 4000 sectors (2,048,000 bytes) arrives as 31 full chunks
    // and one of 16,384 bytes, and so becomes one entry {start, 4000}, while two short reads stay
    // apart even when they are adjacent.
    bool lastWasFullChunk = false;
    for (const auto& r : source.reads) {
        if (lastWasFullChunk && r.offset == end)
            out.back().sectors += r.size / 512;
        else
            out.push_back({r.offset / 512, r.size / 512});
        end = r.offset + r.size;
        lastWasFullChunk = r.size == 65536;
    }
    return out;
}

// Lets gtest print DeviceRead values as {first, count} in failure messages.
std::ostream& operator<<(std::ostream& os, const DeviceRead& r) {
    return os << "{" << r.firstSector << ", " << r.sectors << "}";
}

// The cache of the devices the tests make with the test engine.
TReadCache& engineCache() { return *ReadCacheOf(tarvik::test::Engine()); }

struct ReadCache : ::testing::Test {
    DiskScope scope;
    // The source holds 12000 sectors, more than the fixture device's 10000, so a read that ran
    // past the device's end would still get data and only the read log would show the overrun.
    std::shared_ptr<FaultySource> source = std::make_shared<FaultySource>(std::make_shared<PatternSource>(12000 * 512));
    std::unique_ptr<TDevice> device;

    ReadCache() {
        scope.devices.add(R"(\\.\PhysicalDrive0)", source);
        // Drive 0x80 reaches the PhysicalDrive0 source registered above; a read-ahead of 4000
        // makes every fill at most 4000 sectors.
        device = makeDevice(0x80, 10000, 4000);
    }

    // Sets both switches the device owns, CacheActive and a non-zero ReadAhead; the enable flag of
    // the engine's cache is not touched here.
    static std::unique_ptr<TDevice> makeDevice(std::uint8_t drive, std::uint32_t total, std::uint32_t readAhead) {
        auto d = std::make_unique<TDevice>(tarvik::test::Engine(), OpenPhysicalSource(tarvik::test::Engine(), drive, nullptr));
        d->Access = daPhysical;
        d->DriveNumber = drive;
        d->TotalSectors = total;
        d->BytesPerSector = 512;
        d->ReadAhead = readAhead;
        d->CacheActive = true;
        return d;
    }

    // Every byte is checked against the pattern at the sector's offset, so a line that serves data
    // from the wrong place fails on content, not only on the read log.
    void expectRead(TDevice& d, std::uint32_t sector, std::uint16_t count) {
        std::vector<std::uint8_t> buffer(std::size_t(count) * 512);
        ASSERT_TRUE(d.ReadSectors(sector, count, false, buffer));
        EXPECT_EQ(buffer, PatternSource::expected(std::uint64_t(sector) * 512, buffer.size())) << sector;
    }
};

TEST_F(ReadCache, AnySwitchOffReadsStraightThrough) {
    struct Case {
        bool enabled, active;
        std::uint32_t readAhead;
    };
    for (const Case c : {Case{false, true, 4000}, Case{true, false, 4000}, Case{true, true, 0}}) {
        engineCache().SetEnabled(c.enabled);
        device->CacheActive = c.active;
        device->ReadAhead = c.readAhead;
        source->clearLog();
        expectRead(*device, 100, 2);
        EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{100, 2}}));
        EXPECT_EQ(engineCache().Line(0).Owner, nullptr);
    }
}

TEST_F(ReadCache, OneFillServesTheFollowingReads) {
    expectRead(*device, 100, 1);
    // A one-sector miss fills a whole line starting at the requested sector: 100 + 4000 − 1 = 4099
    // is the last sector held, and a fresh line starts at priority 15.
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{100, 4000}}));
    const TCacheLine line = engineCache().Line(0);
    EXPECT_EQ(line.Owner, device.get());
    EXPECT_EQ(line.Priority, 15);
    EXPECT_EQ(line.FirstSector, 100u);
    EXPECT_EQ(line.LastSector, 4099u);
    source->clearLog();
    // Both later reads fall inside 100..4099, so the source is not read at all.
    expectRead(*device, 101, 1);
    expectRead(*device, 4000, 100);
    EXPECT_TRUE(source->reads.empty());
}

TEST_F(ReadCache, APartlyHeldRequestTakesTheHeldPartAndFillsAnewForTheRest) {
    expectRead(*device, 100, 1);
    source->clearLog();
    expectRead(*device, 4098, 4);
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{4100, 4000}}));
    EXPECT_EQ(engineCache().Line(1).FirstSector, 4100u);
    EXPECT_EQ(engineCache().Line(1).LastSector, 8099u);
}

TEST_F(ReadCache, AFillStopsAtTheEndOfTheDevice) {
    expectRead(*device, 9000, 8);
    // With 10000 sectors the fill from 9000 is cut to 1000 sectors and ends on the last sector,
    // 9999.
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{9000, 1000}}));
    EXPECT_EQ(engineCache().Line(0).LastSector, 9999u);
}

TEST_F(ReadCache, RequestsAtOrPastTheEndAreReadDirectly) {
    // Sector 10000 is the first past the end; such requests go to the device as they are and fill
    // no line.
    expectRead(*device, 10000, 1);
    expectRead(*device, 11000, 3);
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{10000, 1}, {11000, 3}}));
    EXPECT_EQ(engineCache().Line(0).Owner, nullptr);
}

TEST_F(ReadCache, WhatALineCannotHoldIsReadDirectly) {
    std::vector<std::uint8_t> buffer(5000 * 512);
    // 5000 sectors are more than one 4000-sector line holds; the log shows the first 4000 sectors
    // and then the remaining 1000 as a separate read, and the data still matches across the seam.
    ASSERT_TRUE(device->ReadSectors(0, 5000, false, buffer));
    EXPECT_EQ(buffer, PatternSource::expected(0, buffer.size()));
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{0, 4000}, {4000, 1000}}));
}

TEST_F(ReadCache, HighSectorNumbersAreCachedToo) {
    const std::uint32_t total = 0xFFFFFFFFu;
    // A source of 0xFFFFFFFF sectors, so sector numbers above 2^31 test the unsigned 32-bit
    // arithmetic of the line bounds.
    auto huge = std::make_shared<FaultySource>(std::make_shared<PatternSource>(std::uint64_t(total) * 512));
    scope.devices.add(R"(\\.\PhysicalDrive1)", huge);
    auto big = makeDevice(0x81, total, 4000);
    // The line starts at 2147483648 + 5 = 2147483653 and ends at 2147483653 + 3999 = 2147487652.
    expectRead(*big, 2147483648u + 5, 1);
    EXPECT_EQ(engineCache().Line(0).FirstSector, 2147483653u);
    EXPECT_EQ(engineCache().Line(0).LastSector, 2147487652u);
    // The last sectors of the 32-bit range: the line ends at 2^32 - 2 without wrapping.
    expectRead(*big, 0xFFFFFFF0u, 4);
    // The fill from 0xFFFFFFF0 therefore holds only 15 sectors.
    EXPECT_EQ(engineCache().Line(1).LastSector, 0xFFFFFFFEu);
    huge->clearLog();
    expectRead(*big, 2147483654u, 1);
    expectRead(*big, 0xFFFFFFFEu, 1);
    EXPECT_TRUE(huge->reads.empty());
}

TEST_F(ReadCache, CountZeroReadsNothing) {
    std::vector<std::uint8_t> buffer(512, 0xCC);
    // A zero count succeeds, reads nothing and leaves the buffer's 0xCC bytes as they were.
    EXPECT_TRUE(device->ReadSectors(0, 0, false, buffer));
    EXPECT_TRUE(source->reads.empty());
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(512, 0xCC));
}

TEST_F(ReadCache, PrioritiesRiseWhenServingAndFallOtherwise) {
    expectRead(*device, 100, 1);   // line 0 filled: 15
    expectRead(*device, 101, 1);   // served: stays 15
    expectRead(*device, 5000, 1);  // misses line 0 (14), fills line 1, which serves (line 0: 13)
    EXPECT_EQ(engineCache().Line(0).Priority, 13);
    EXPECT_EQ(engineCache().Line(1).Priority, 15);
    EXPECT_EQ(engineCache().Line(1).FirstSector, 5000u);
    expectRead(*device, 200, 1);   // line 0 serves: 14, line 1: 14
    EXPECT_EQ(engineCache().Line(0).Priority, 14);
    EXPECT_EQ(engineCache().Line(1).Priority, 14);
    EXPECT_EQ(engineCache().Line(2).Priority, 0);
}

TEST(CacheVictim, FirstLowestBelowFifteenElseLineZero) {
    struct Case {
        std::array<std::uint8_t, 4> priorities;
        int victim;
    };
    const Case cases[] = {{{15, 15, 15, 15}, 0}, {{15, 3, 3, 15}, 1}, {{0, 0, 0, 0}, 0},
                          {{15, 15, 15, 14}, 3}, {{5, 4, 4, 6}, 1},   {{14, 14, 15, 14}, 0}};
    for (const auto& c : cases) EXPECT_EQ(VictimLine(c.priorities), c.victim);
}

TEST_F(ReadCache, DestroyingADeviceEmptiesOnlyItsLines) {
    auto other = std::make_shared<FaultySource>(std::make_shared<PatternSource>(10000 * 512));
    scope.devices.add(R"(\\.\PhysicalDrive1)", other);
    auto second = makeDevice(0x81, 10000, 4000);
    expectRead(*device, 0, 1);
    expectRead(*second, 0, 1);
    expectRead(*device, 5000, 1);
    device.reset();
    int emptied = 0;
    // Counts lines without an owner, which includes lines never filled: the destroyed device's two
    // lines and the one unused line make 3.
    for (int i = 0; i < kCacheLineCount; ++i) emptied += engineCache().Line(i).Owner == nullptr;
    EXPECT_EQ(emptied, 3);
    other->clearLog();
    expectRead(*second, 10, 1);
    EXPECT_TRUE(other->reads.empty());
}

TEST_F(ReadCache, ACacheOfItsOwnSharesNoLinesWithTheProgramsCache) {
    // Two devices over the same disk source, each with its own cache (a second scan, a test).
    const auto ownCache = std::make_shared<TReadCache>();
    // Enabled here because this cache's flag is separate from the engine cache's flag.
    ownCache->SetEnabled(true);
    TDevice own(tarvik::test::Engine(), source, ownCache);
    own.TotalSectors = 10000;
    own.BytesPerSector = 512;
    own.ReadAhead = 4000;
    own.CacheActive = true;
    TDevice shared(tarvik::test::Engine(), source);
    shared.TotalSectors = 10000;
    shared.BytesPerSector = 512;
    shared.ReadAhead = 4000;
    shared.CacheActive = true;
    expectRead(own, 100, 1);
    expectRead(shared, 100, 1);
    EXPECT_EQ(ownCache->Line(0).Owner, &own);
    EXPECT_EQ(engineCache().Line(0).Owner, &shared);
    // Four fills in the shared cache leave the other cache's line alone.
    for (std::uint32_t sector : {4200u, 8300u, 0u, 5000u}) expectRead(shared, sector, 1);
    source->clearLog();
    expectRead(own, 101, 1);
    EXPECT_TRUE(source->reads.empty());
    // Switching the shared cache off does not switch this one off.
    engineCache().SetEnabled(false);
    // 4099 is the last sector of own's line; it is served with the engine cache disabled because
    // own reads only through ownCache.
    expectRead(own, 4099, 1);
    EXPECT_TRUE(source->reads.empty());
}

TEST_F(ReadCache, AFailedFillEmptiesItsLineAndTheRequestIsReadDirectly) {
    auto disk = makeDevice(0x80, 12000, 2000);
    for (std::uint32_t sector : {0u, 2000u, 4000u, 6000u}) expectRead(*disk, sector, 1);  // four lines, line 0 lowest
    source->failSectors(11500, 1);
    scope.prompt = test::ScriptedPrompt({ReadErrorAnswer::Abort});
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(disk->ReadSectors(11000, 1, true, buffer));
    EXPECT_EQ(buffer, PatternSource::expected(11000 * 512, 512));
    // The fill asked, naming the fill; the direct read of sector 11000 needed no question.
    ASSERT_EQ(scope.prompt.questions.size(), 1u);
    // drv:128 is drive 0x80; the question describes the fill, not the one-sector request.
    EXPECT_EQ(scope.prompt.questions[0].text, "error no.5\r\ndrv:128 LBA:11000 blocks:1000\r\n\r\nAbort, Retry or Ignore?");
    const TCacheLine emptied = engineCache().Line(0);
    EXPECT_EQ(emptied.Owner, nullptr);
    EXPECT_EQ(emptied.Priority, 0);
    // Line 0 held sectors 0..1999 before the failed fill overwrote part of it.
    source->clearLog();
    expectRead(*disk, 0, 1);
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{0, 2000}}));
}

TEST_F(ReadCache, RequestsInsideAFailedFillAreReadDirectlyWithoutFillingAgain) {
    auto disk = makeDevice(0x80, 12000, 2000);
    source->failSectors(11500, 1);
    std::vector<std::uint8_t> buffer(512);
    ASSERT_TRUE(disk->ReadSectors(11000, 1, true, buffer));  // the fill 11000..11999 fails
    ASSERT_EQ(scope.prompt.questions.size(), 1u);
    source->clearLog();
    // All three sectors lie in the failed range 11000..11999, so each is a direct one-sector read
    // and no second question is asked.
    for (std::uint32_t sector : {11001u, 11499u, 11999u}) expectRead(*disk, sector, 1);
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{11001, 1}, {11499, 1}, {11999, 1}}));
    EXPECT_EQ(scope.prompt.questions.size(), 1u);
    // Outside that range a fill is tried again.
    source->clearLog();
    expectRead(*disk, 9000, 1);
    // The fill 9000..10999 (9000 + 2000 − 1) does not touch the failed range, so it goes ahead as
    // a normal line.
    EXPECT_EQ(deviceReads(*source), (std::vector<DeviceRead>{{9000, 2000}}));
}

// MeasureReadAhead with a clock that moves 100 ms at the n-th read after sector 0.
struct MeasureCase {
    const char* name;
    std::uint32_t totalSectors;
    std::uint16_t bytesPerSector;
    int readsIn100ms;  // -1: the clock never moves
    // -1 makes no sector fail; any other value is the sector made to fail while measuring.
    std::int64_t failingSector;
    // The ReadAhead expected after MeasureReadAhead.
    std::uint32_t readAhead;
};
void PrintTo(const MeasureCase& c, std::ostream* out) { *out << c.name; }

class MeasureReadAhead : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureReadAhead, TenTimesWhatIsReadIn100Ms) {
    const MeasureCase& c = GetParam();
    DiskScope scope;
    auto source = std::make_shared<FaultySource>(
        std::make_shared<PatternSource>(std::uint64_t(c.totalSectors) * c.bytesPerSector, c.bytesPerSector));
    if (c.failingSector >= 0) source->failSectors(std::uint64_t(c.failingSector), 1, c.bytesPerSector);
    int reads = 0;
    // The clock moves its 100 ms once, on read number readsIn100ms + 1, counting every read of the
    // source.
    source->onRead = [&] {
        if (c.readsIn100ms >= 0 && ++reads == c.readsIn100ms + 1) scope.clock.advance(100);
    };
    scope.devices.add(R"(\\.\C:)", source);
    TDevice device(tarvik::test::Engine(), OpenLogicalSource(tarvik::test::Engine(), 3, c.bytesPerSector, nullptr));
    device.Access = daLogical;
    device.DriveNumber = 3;
    device.TotalSectors = c.totalSectors;
    device.BytesPerSector = c.bytesPerSector;
    device.CacheActive = true;
    // 77 matches no expected value, so a measurement that left the field unchanged would fail
    // every case.
    device.ReadAhead = 77;
    device.MeasureReadAhead();
    EXPECT_EQ(device.ReadAhead, c.readAhead);
    // A measured device is left with the cache off; one too small is not touched.
    EXPECT_EQ(device.CacheActive, c.totalSectors < 2048);
}

// Under 2048 sectors, or with any failed read, the result is 0. The cap is one 2 MiB line: 4096
// sectors of 512 bytes or 512 sectors of 4096 bytes. A clock that never moves reaches that cap
// even on a 3000-sector device.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureReadAhead,
    ::testing::Values(MeasureCase{"TooSmall", 2047, 512, 350, -1, 0},
                      MeasureCase{"SmallestMeasured", 2048, 512, 10, -1, 100},
                      MeasureCase{"Reads350", 100000, 512, 350, -1, 3500},
                      MeasureCase{"Reads1000CappedAtOneLine", 100000, 512, 1000, -1, 4096},
                      MeasureCase{"OnlySectorZero", 100000, 512, 1, -1, 1},
                      MeasureCase{"LargeSectorsCapped", 100000, 4096, 100, -1, 512},
                      MeasureCase{"SectorZeroFails", 100000, 512, 350, 0, 0},
                      MeasureCase{"ALaterReadFails", 100000, 512, 350, 20, 0},
                      MeasureCase{"ReadWholeWithinTheTime", 3000, 512, -1, -1, 4096}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik
