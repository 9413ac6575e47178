// The times a saved FAT item takes from its entry: the wall-clock time read in the local
// zone (summer time by the zone's rules for that date), the access date at midnight, and
// no time for a field the entry does not hold validly.
#include "ScopedTimeZone.h"
#include "fat/EntryTimes.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

constexpr std::uint16_t Date(unsigned y, unsigned m, unsigned d) { return std::uint16_t((y - 1980) << 9 | m << 5 | d); }
constexpr std::uint16_t Time(unsigned h, unsigned m, unsigned s) { return std::uint16_t(h << 11 | m << 5 | s / 2); }

std::optional<std::time_t> Seconds(const std::optional<timespec>& t) {
    if (!t) return std::nullopt;
    EXPECT_EQ(t->tv_nsec, 0);
    return t->tv_sec;
}

TEST(EntryTimes, WallClockInTheLocalZone) {
    const struct {
        const char* zone;
        std::uint16_t time, date;
        std::optional<std::time_t> expected;
    } cases[] = {
        {"UTC", Time(15, 9, 26), Date(2019, 3, 14), 1552576166},           // 2019-03-14 15:09:26 UTC
        {kCentralEurope, Time(15, 9, 26), Date(2019, 3, 14), 1552572566},  // winter: an hour before UTC
        {kCentralEurope, Time(12, 0, 0), Date(2019, 7, 1), 1561975200},    // summer: two hours
        {"UTC", Time(0, 0, 0), Date(1980, 1, 1), 315532800},               // the first FAT day
        {"UTC", Time(23, 59, 58), Date(2107, 12, 31), 4354819198},         // the last
        {"UTC", 0, 0, std::nullopt},                                       // no date: a lost item
        {"UTC", Time(24, 0, 0), Date(2019, 3, 14), std::nullopt},          // hour 24
        {"UTC", Time(12, 0, 0), Date(2019, 2, 29), std::nullopt},          // no such day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.time) + " " + std::to_string(c.date));
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Seconds(FatLocalTime(c.time, c.date)), c.expected);
    }
}

TEST(EntryTimes, ModifiedFromTheWriteStampAccessedFromTheAccessDate) {
    const ScopedTimeZone zone(kCentralEurope);
    auto times = EntryFileTimes(Time(15, 9, 26), Date(2019, 3, 14), Date(2019, 7, 1));
    EXPECT_EQ(Seconds(times.modified), 1552572566);
    EXPECT_EQ(Seconds(times.accessed), 1561932000);  // 2019-07-01 00:00 CEST
    // Each time stands on its own: an invalid one leaves only that one to the writing.
    times = EntryFileTimes(Time(15, 9, 26), Date(2019, 3, 14), 0);
    EXPECT_TRUE(times.modified);
    EXPECT_FALSE(times.accessed);
    times = EntryFileTimes(Time(31, 0, 0), Date(2019, 3, 14), Date(2019, 7, 1));
    EXPECT_FALSE(times.modified);
    EXPECT_TRUE(times.accessed);
    EXPECT_FALSE(EntryFileTimes(0, 0, 0).any());
}

}  // namespace
}  // namespace tarvik::test
