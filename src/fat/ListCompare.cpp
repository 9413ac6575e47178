// Comparing the list's column texts.
#include "fat/ListCompare.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tarvik::fat {

namespace {

std::int32_t sign(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The leading digits as a number; sizes reach 4 GiB - 1, so 64 bits.
std::uint64_t leadingNumber(std::string_view text) {
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > UINT32_MAX) break;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

int twoDigits(std::string_view t, std::size_t at) {
    if (!std::isdigit(static_cast<unsigned char>(t[at])) || !std::isdigit(static_cast<unsigned char>(t[at + 1])))
        return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<std::int64_t> ListDateDays(std::string_view t) {
    if (t.size() < 10 || t[2] != '.' || t[5] != '.') return std::nullopt;
    const int day = twoDigits(t, 0), month = twoDigits(t, 3), hi = twoDigits(t, 6), lo = twoDigits(t, 8);
    if (day < 1 || month < 1 || month > 12 || hi < 0 || lo < 0) return std::nullopt;
    const int year = hi * 100 + lo;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int inMonth = kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
    if (year < 1 || day > inMonth) return std::nullopt;
    std::int64_t days = 0;
    const int y = year - 1;
    days = std::int64_t(y) * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m) days += kDays[m - 1] + (m == 2 && leapYear(year) ? 1 : 0);
    return days + day - 1;
}

std::int32_t CompareTextsAlphabetically(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int la = std::tolower(static_cast<unsigned char>(a[i]));
        const int lb = std::tolower(static_cast<unsigned char>(b[i]));
        if (la != lb) return la < lb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        // Same letter in another case: the lower-case one first.
        return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
    }
    return 0;
}

std::int32_t CompareTextsNaturally(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Two numbers, of any length: without their leading zeros, the longer is larger,
            // and numbers of one length compare digit by digit.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            const std::size_t fromA = i, fromB = j;
            while (i < a.size() && isDigit(a[i])) ++i;
            while (j < b.size() && isDigit(b[j])) ++j;
            const std::string_view na = a.substr(fromA, i - fromA), nb = b.substr(fromB, j - fromB);
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        const int la = std::tolower(static_cast<unsigned char>(a[i]));
        const int lb = std::tolower(static_cast<unsigned char>(b[j]));
        if (la != lb) return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return CompareTextsAlphabetically(a, b);
}

std::int32_t CompareColumnTexts(std::uint32_t Column, std::string_view A, std::string_view B) {
    switch (Column) {
    case 1:
    case 3: {
        const std::uint64_t a = leadingNumber(A), b = leadingNumber(B);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case 2: {
        const auto a = ListDateDays(A), b = ListDateDays(B);
        if (!a || !b) return 0;
        return sign(*a - *b);
    }
    default: return sign(CompareTextsNaturally(A, B));
    }
}

}  // namespace tarvik::fat
