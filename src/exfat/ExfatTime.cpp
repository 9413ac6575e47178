/*
 * Decodes the three raw values of an exFAT timestamp into ExfatTime fields, formats them for
 * display and as ISO text with an optional zone, and converts them to Unix seconds for the dates
 * of saved files. text and iso share the zone helper and return "" for an invalid stamp;
 * unixSeconds subtracts the offset so a stamp with one gives true UTC.
 */
#include "exfat/ExfatTime.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik::exfat {

ExfatTime DecodeExfatTime(std::uint32_t stamp, std::uint8_t tenMs, std::uint8_t utcOffset) {
    ExfatTime t;
    // Seconds are kept halved in 5 bits, so the field gives 0 to 62 in steps of two.
    t.second = int(stamp & 0x1F) * 2;
    t.minute = int((stamp >> 5) & 0x3F);
    t.hour = int((stamp >> 11) & 0x1F);
    t.day = int((stamp >> 16) & 0x1F);
    t.month = int((stamp >> 21) & 0x0F);
    // Seven bits of year give 1980 to 2107.
    t.year = 1980 + int(stamp >> 25);
    // Up to 1.99 s on top of the even second; larger counts are not written by any driver.
    if (tenMs < 200) {
        t.second += tenMs / 100;
        t.centiseconds = tenMs % 100;
    }
    if (utcOffset & 0x80) {
        // A signed 7-bit count of quarter hours.
        const int quarters = (utcOffset & 0x40) ? int(utcOffset & 0x7F) - 128 : int(utcOffset & 0x7F);
        t.utcOffsetMinutes = quarters * 15;
    }
    return t;
}

namespace {

std::string zone(const ExfatTime& t, bool iso) {
    // A stamp without an offset gets no zone text at all.
    if (!t.utcOffsetMinutes) return "";
    const int m = *t.utcOffsetMinutes;
    char buf[16];
    // An offset of -330 minutes gives "-05:30"; the display form puts a space before the sign.
    std::snprintf(buf, sizeof buf, "%s%c%02d:%02d", iso ? "" : " ", m < 0 ? '-' : '+', std::abs(m) / 60,
                  std::abs(m) % 60);
    return buf;
}

}  // namespace

std::string ExfatTime::text() const {
    if (!valid()) return "";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%02d", year, month, day, hour, minute, second,
                  centiseconds);
    return buf + zone(*this, false);
}

std::string ExfatTime::iso() const {
    if (!valid()) return "";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%02d", year, month, day, hour, minute, second,
                  centiseconds);
    return buf + zone(*this, true);
}

std::int64_t ExfatTime::unixSeconds() const {
    // Days from the civil date (proleptic Gregorian).
    const int y = year - (month <= 2);
    // Floor division, so years before 0 fall into the right 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Days are counted from March 1 so the leap day falls last: March 1 gives (153 * 0 + 2) / 5 +
    // 0 = 0.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count of days from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
    const std::int64_t days = std::int64_t(era) * 146097 + doe - 719468;
    // 1980-01-01 00:00:00 without an offset gives 3652 * 86400 = 315532800; a local 01:00 at +60
    // minutes gives the same second as 00:00 UTC.
    return days * 86400 + hour * 3600 + minute * 60 + second - std::int64_t(utcOffsetMinutes.value_or(0)) * 60;
}

}  // namespace tarvik::exfat
