// NTFS times (FILETIME: 100-nanosecond intervals since 1601-01-01 00:00 UTC) as calendar
// dates: local time for the list columns, ISO 8601 UTC for JSON.
//
// Damaged records hold values without a calendar date (2^63 and above, or years past 9999);
// those convert to "no date" and show as an empty text, so they never end a scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tarvik::ntfs {

struct LocalDateTime {
    std::tm calendar{};          // local time by the machine's time zone rules for that date
    std::uint32_t fraction = 0;  // 100-nanosecond intervals past the second
};

// The FILETIME in local time; nullopt when it has no valid calendar date.
std::optional<LocalDateTime> FileTimeToLocal(std::uint64_t fileTime);

// The list columns' text: the locale's short date, a blank and the locale's long time (the
// C library's %x and %X); the time is left out when it is exactly midnight. "" for no date.
std::string FileTimeListText(std::uint64_t fileTime);

// "2024-05-01T13:45:10Z" (UTC, whole seconds); "" for no date.
std::string FileTimeIsoUtc(std::uint64_t fileTime);
// The same 20 characters written to `out` (no terminating zero), for lists of many rows;
// returns false, writing nothing, for no date.
inline constexpr std::size_t kIsoUtcLength = 20;
bool WriteFileTimeIsoUtc(std::uint64_t fileTime, char* out);

// The FILETIME as a time for a file of this system (seconds since 1970 and nanoseconds,
// the 100-nanosecond steps kept); nullopt when it has no valid calendar date.
std::optional<timespec> FileTimeToTimespec(std::uint64_t fileTime);

}  // namespace tarvik::ntfs
