#include "ntfs/FileTime.h"

#include <algorithm>

namespace tarvik::ntfs {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr std::uint64_t kNoCalendarDate = 1ull << 63;
constexpr int kLastYear = 9999;  // four-digit years, as the date texts have them

struct Seconds {
    std::time_t since1970;
    std::uint32_t fraction;
};

std::optional<Seconds> toUnix(std::uint64_t fileTime) {
    if (fileTime >= kNoCalendarDate) return std::nullopt;
    const auto seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
    return Seconds{static_cast<std::time_t>(seconds), static_cast<std::uint32_t>(fileTime % kTicksPerSecond)};
}

std::optional<std::tm> utcOf(std::uint64_t fileTime) {
    const auto s = toUnix(fileTime);
    std::tm tm{};
    if (!s || !gmtime_r(&s->since1970, &tm) || tm.tm_year + 1900 > kLastYear) return std::nullopt;
    return tm;
}

std::string format(const char* pattern, const std::tm& tm) {
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, pattern, &tm);
    return std::string(text, n);
}

}  // namespace

std::optional<LocalDateTime> FileTimeToLocal(std::uint64_t fileTime) {
    if (!utcOf(fileTime)) return std::nullopt;
    const auto s = toUnix(fileTime);
    LocalDateTime local;
    if (!localtime_r(&s->since1970, &local.calendar) || local.calendar.tm_year + 1900 > kLastYear)
        return std::nullopt;
    local.fraction = s->fraction;
    return local;
}

std::string FileTimeListText(std::uint64_t fileTime) {
    const auto local = FileTimeToLocal(fileTime);
    if (!local) return {};
    const std::tm& tm = local->calendar;
    // Milliseconds count as the date-time value of the list has them: 00:00:00.5 is not midnight.
    const bool midnight = tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && local->fraction < 10'000;
    return midnight ? format("%x", tm) : format("%x %X", tm);
}

std::string FileTimeIsoUtc(std::uint64_t fileTime) {
    char text[kIsoUtcLength];
    return WriteFileTimeIsoUtc(fileTime, text) ? std::string(text, kIsoUtcLength) : std::string();
}

// The calendar date by arithmetic rather than gmtime_r and strftime, which cost a scan's
// list more than reading its records: days since 1601-01-01 (a Monday after a 400-year
// cycle's start) split into 400-, 100-, 4- and 1-year cycles.
bool WriteFileTimeIsoUtc(std::uint64_t fileTime, char* out) {
    if (fileTime >= kNoCalendarDate) return false;
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    std::uint64_t days = seconds / 86400;
    const auto inDay = static_cast<unsigned>(seconds % 86400);
    std::uint64_t year = 1601 + 400 * (days / 146097);
    days %= 146097;
    const std::uint64_t centuries = std::min<std::uint64_t>(days / 36524, 3);  // day 146096 is Dec 31 of year 400
    days -= centuries * 36524;
    const std::uint64_t quads = days / 1461;
    days %= 1461;
    const std::uint64_t years = std::min<std::uint64_t>(days / 365, 3);  // day 1460 is Dec 31 of a leap year
    days -= years * 365;
    year += 100 * centuries + 4 * quads + years;
    if (year > kLastYear) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    for (; month < 11; ++month) {
        const unsigned length = kMonthDays[month] + (month == 1 && leap ? 1 : 0);
        if (days < length) break;
        days -= length;
    }
    const auto two = [&](std::size_t at, unsigned value) {
        out[at] = static_cast<char>('0' + value / 10);
        out[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, static_cast<unsigned>(year / 100));
    two(2, static_cast<unsigned>(year % 100));
    out[4] = '-';
    two(5, month + 1);
    out[7] = '-';
    two(8, static_cast<unsigned>(days) + 1);
    out[10] = 'T';
    two(11, inDay / 3600);
    out[13] = ':';
    two(14, inDay / 60 % 60);
    out[16] = ':';
    two(17, inDay % 60);
    out[19] = 'Z';
    return true;
}

std::optional<timespec> FileTimeToTimespec(std::uint64_t fileTime) {
    if (!utcOf(fileTime)) return std::nullopt;
    const auto s = toUnix(fileTime);
    timespec t{};
    t.tv_sec = s->since1970;
    t.tv_nsec = static_cast<long>(s->fraction) * 100;
    return t;
}

}  // namespace tarvik::ntfs
