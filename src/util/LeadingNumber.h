// The number that an edit field's text starts with, as the item properties take a size or a
// cluster from what the user typed: the decimal digits at the very start of the text (none:
// 0), kept to their low 32 bits, the width of the fields they go into.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

constexpr std::uint32_t LeadingNumber32(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Unsigned arithmetic wraps: the result is the whole number modulo 2^32.
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// The same for the 64-bit sizes of exFAT files.
constexpr std::uint64_t LeadingNumber64(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace tarvik
