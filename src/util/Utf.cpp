/*
 * Converts UTF-16 units, UTF-16LE bytes and code page 437 bytes to UTF-8, all through appendUtf8,
 * and counts or cuts UTF-8 text by code points. Both UTF-16 entry points share unitsToUtf8, which
 * pairs surrogates; they differ only in how each unit is fetched.
 */
#include "util/Utf.h"

#include <array>

namespace tarvik {

void appendUtf8(std::string& out, char32_t cp) {
    // Values above U+10FFFF and surrogate code points have no UTF-8 form, so they are written as
    // U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two bytes carry 11 bits: U+00E9 gives C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Four bytes carry up to 21 bits, which is enough for U+10FFFF.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {
// `count` UTF-16 units, unit(i) the i-th, as UTF-8.
template <class Unit>
std::string unitsToUtf8(std::size_t count, Unit unit) {
    std::string out;
    // Reserves one byte per unit, the size of output that is ASCII only.
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t u = unit(i);
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, u);  // a lone surrogate turns into U+FFFD there
        }
    }
    return out;
}
}  // namespace

std::string utf16ToUtf8(std::span<const std::uint16_t> units) {
    return unitsToUtf8(units.size(), [&](std::size_t i) -> char32_t { return units[i]; });
}

// Read straight from the bytes: a copy as 16-bit units first cost an allocation per name.
std::string utf16leBytesToUtf8(std::span<const std::uint8_t> bytes) {
    // Low byte first; halving the size drops an odd last byte.
    return unitsToUtf8(bytes.size() / 2,
                       [&](std::size_t i) -> char32_t { return char32_t{bytes[2 * i]} | char32_t{bytes[2 * i + 1]} << 8; });
}

namespace {
// Code page 437, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
}  // namespace

std::string cp437ToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Bytes below 0x80 are ASCII, and higher bytes index the table at b - 0x80.
    for (std::uint8_t b : bytes) appendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kCp437High[b - 0x80]));
    return out;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    // Counts each byte that is not a continuation byte (10xxxxxx), which is one per code point.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string utf8Prefix(std::string_view text, std::size_t maxCodePoints) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts at the first byte of the code point past the limit: "aéb" with a limit of 2
            // gives "aé", and a limit of 0 gives an empty text.
            if (count == maxCodePoints) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

}  // namespace tarvik
