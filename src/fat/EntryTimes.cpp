/*
 * Turns a FAT entry's date and time words into times of this system. DecodeFatDateTime checks and
 * splits the words, std::mktime reads the calendar in the local zone, and EntryFileTimes pairs the
 * access date, taken at midnight, with the write time.
 */
#include "fat/EntryTimes.h"

#include "diskio/Helpers.h"

namespace tarvik {

std::optional<timespec> FatLocalTime(std::uint16_t time, std::uint16_t date) {
    const auto stamp = DecodeFatDateTime(time, date);
    if (!stamp) return std::nullopt;
    std::tm calendar{};
    calendar.tm_year = static_cast<int>(stamp->year) - 1900;
    calendar.tm_mon = static_cast<int>(stamp->month) - 1;
    calendar.tm_mday = static_cast<int>(stamp->day);
    calendar.tm_hour = static_cast<int>(stamp->hour);
    calendar.tm_min = static_cast<int>(stamp->minute);
    calendar.tm_sec = static_cast<int>(stamp->second);
    calendar.tm_isdst = -1;  // whether summer time applied on that date is the zone's rules' to say
    const std::time_t seconds = std::mktime(&calendar);
    // mktime's -1 is taken as failure, so no time is set rather than a wrong one.
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return timespec{seconds, 0};
}

platform::FileTimes EntryFileTimes(std::uint16_t time, std::uint16_t date, std::uint16_t accessDate) {
    // First the access time, whose time word 0 makes it midnight, then the write time; either is
    // absent on its own when its words are invalid.
    return {FatLocalTime(0, accessDate), FatLocalTime(time, date)};
}

}  // namespace tarvik
