// exFAT timestamps: a DOS date and time (two-second steps), a count of 10 ms to add (0..199)
// and an offset from UTC in 15-minute steps that is valid when its bit 7 is set.
//
//   Bits  | Meaning (timestamp, 32 bits)
//   0-4   | seconds / 2
//   5-10  | minute
//   11-15 | hour
//   16-20 | day
//   21-24 | month
//   25-31 | year - 1980
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::exfat {

struct ExfatTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int centiseconds = 0;                   // 0..99 of the second
    std::optional<int> utcOffsetMinutes;    // east of UTC; absent when the stamp has none

    bool valid() const { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }
    // "2021-03-04 05:06:07.89" and, with an offset, " +01:00"; "" for an invalid stamp.
    std::string text() const;
    // "2021-03-04T05:06:07.89+01:00" (no zone when the stamp has no offset); "" when invalid.
    std::string iso() const;
    // Seconds since 1970 UTC (taking a stamp without offset as UTC), for dates on saved files.
    std::int64_t unixSeconds() const;
};

ExfatTime DecodeExfatTime(std::uint32_t stamp, std::uint8_t tenMs, std::uint8_t utcOffset);

}  // namespace tarvik::exfat
