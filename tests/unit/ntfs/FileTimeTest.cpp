#include "ntfs/FileTime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

using namespace tarvik::ntfs;

namespace {

constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;  // 1970-01-01 00:00 UTC
constexpr std::uint64_t kSecond = 10'000'000;

// Runs a check under a time zone and the C locale, restoring both after.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
        std::setlocale(LC_TIME, "C");
    }
    ~TimeZone() {
        hadOld_ ? ::setenv("TZ", old_.c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace

TEST(NtfsFileTime, IsoTextInUtcAndNoDateForDamagedValues) {
    const struct {
        std::uint64_t fileTime;
        const char* iso;
    } cases[] = {
        {0, "1601-01-01T00:00:00Z"},
        {kUnixEpoch, "1970-01-01T00:00:00Z"},
        {kUnixEpoch + 1'700'000'000ull * kSecond + 1234, "2023-11-14T22:13:20Z"},
        {2650467743999999999ull, "9999-12-31T23:59:59Z"},
        {2650467744000000000ull, ""},  // year 10000
        {1ull << 63, ""},
        {UINT64_MAX, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileTime);
        EXPECT_EQ(FileTimeIsoUtc(c.fileTime), c.iso);
    }
}

// The date is worked out by arithmetic: it must agree with the C library on every day of
// the calendar, century and leap days included, and at the ends of each day.
TEST(NtfsFileTime, IsoTextAgreesWithTheCLibraryOnEveryDay) {
    constexpr std::uint64_t kDay = 86400 * kSecond;
    const std::uint64_t lastDay = 2650467744000000000ull / kDay;  // 10000-01-01
    const std::uint64_t inDay[] = {0, 45296 * kSecond + 7, kDay - 1};  // the start, 12:34:56, the end
    for (std::uint64_t day = 0; day < lastDay; ++day) {
        const std::uint64_t fileTime = day * kDay + inDay[day % 3];
        const std::time_t unix = static_cast<std::time_t>(fileTime / kSecond) - 11'644'473'600;
        std::tm tm{};
        ASSERT_TRUE(gmtime_r(&unix, &tm));
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &tm);
        ASSERT_EQ(FileTimeIsoUtc(fileTime), expected) << fileTime;
    }
}

TEST(NtfsFileTime, LocalTimeFollowsTheTimeZone) {
    TimeZone zone("XYZ-2");  // two hours east of UTC
    const auto local = FileTimeToLocal(kUnixEpoch + 30 * 60 * kSecond);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->calendar.tm_year, 70);
    EXPECT_EQ(local->calendar.tm_hour, 2);
    EXPECT_EQ(local->calendar.tm_min, 30);
    EXPECT_FALSE(FileTimeToLocal(1ull << 63));
}

TEST(NtfsFileTime, ListTextLeavesOutAnExactMidnight) {
    TimeZone zone("UTC0");
    const struct {
        std::uint64_t fileTime;
        const char* text;
    } cases[] = {
        {kUnixEpoch, "01/01/70"},
        {kUnixEpoch + kSecond, "01/01/70 00:00:01"},
        {kUnixEpoch + 5'000'000, "01/01/70 00:00:00"},  // half a second past midnight
        {kUnixEpoch + 9'999, "01/01/70"},                // less than a millisecond
        {kUnixEpoch + (13 * 3600 + 5 * 60 + 9) * kSecond, "01/01/70 13:05:09"},
        {1ull << 63, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FileTimeListText(c.fileTime), c.text);
    }
}
