/*
 * Turns FILETIME tick counts into a local calendar time, the list's locale text, ISO 8601 UTC text
 * and a POSIX timespec. toUnix splits the ticks into seconds since 1970 and the leftover
 * 100-nanosecond fraction. utcOf adds the checks that gmtime_r succeeds and that the year has four
 * digits. The local and timespec conversions pass only values that utcOf accepts, while the ISO
 * writer derives the date by integer arithmetic rather than the C library's calls.
 */
#include "ntfs/FileTime.h"

#include "util/Digits.h"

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
    // Times before 1970 give negative seconds. 116,444,736,000,000,000 ticks (1970-01-01 00:00:00
    // UTC) give 0 seconds and fraction 0, and the fraction is always below 10,000,000.
    const auto seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
    return Seconds{static_cast<std::time_t>(seconds), static_cast<std::uint32_t>(fileTime % kTicksPerSecond)};
}

std::optional<std::tm> utcOf(std::uint64_t fileTime) {
    const auto s = toUnix(fileTime);
    std::tm tm{};
    // tm_year counts from 1900, so the year test adds it back; a failed gmtime_r also means no
    // date.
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
    // The local year is checked again because a time zone ahead of UTC can carry a UTC date late
    // in 9999 into year 10000.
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
// list more than reading its records: H. Hinnant's civil_from_days, counting from a
// 0000-03-01 so that a leap day ends its year (1601-01-01 is day 584,694 of that count).
bool WriteFileTimeIsoUtc(std::uint64_t fileTime, char* out) {
    if (fileTime >= kNoCalendarDate) return false;
    const std::uint64_t seconds = fileTime / kTicksPerSecond;
    const auto inDay = static_cast<unsigned>(seconds % 86400);
    // Example: FILETIME 0 gives z = 584,694, era 4, dayOfEra 306, yearOfEra 0, dayOfYear 306,
    // shifted 10, day 1, month 1 and year 4×400 + 0 + 1 = 1601, so 1601-01-01.
    const std::uint64_t z = seconds / 86400 + 584694;
    const std::uint64_t era = z / 146097;
    const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;  // March = 0
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February fall in the count's following year, which starts in March, hence the
    // added 1.
    const std::uint64_t year = era * 400 + yearOfEra + (month <= 2 ? 1 : 0);
    // The year is refused before the first character is written, so `out` stays untouched for no
    // date.
    if (year > kLastYear) return false;
    char* at = PutDigits(out, static_cast<unsigned>(year), 4);
    *at++ = '-';
    at = PutDigits(at, month, 2);
    *at++ = '-';
    at = PutDigits(at, day, 2);
    *at++ = 'T';
    at = PutDigits(at, inDay / 3600, 2);
    *at++ = ':';
    at = PutDigits(at, inDay / 60 % 60, 2);
    *at++ = ':';
    at = PutDigits(at, inDay % 60, 2);
    *at = 'Z';
    return true;
}

std::optional<timespec> FileTimeToTimespec(std::uint64_t fileTime) {
    if (!utcOf(fileTime)) return std::nullopt;
    const auto s = toUnix(fileTime);
    timespec t{};
    t.tv_sec = s->since1970;
    // Each tick is 100 nanoseconds, so tv_nsec runs from 0 to 999,999,900.
    t.tv_nsec = static_cast<long>(s->fraction) * 100;
    return t;
}

}  // namespace tarvik::ntfs
