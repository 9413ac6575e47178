#include "ntfs/FileTime.h"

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
    const auto tm = utcOf(fileTime);
    return tm ? format("%Y-%m-%dT%H:%M:%SZ", *tm) : std::string();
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
