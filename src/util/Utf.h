// Text conversion for names read from disks: UTF-16LE (NTFS names, FAT long names) and the
// OEM code page of 8.3 short names, both into UTF-8, the program's text encoding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// Converts UTF-16 code units to UTF-8. Surrogate pairs become one code point; a lone
// surrogate (possible in damaged or foreign names) becomes U+FFFD so no name is lost.
std::string utf16ToUtf8(std::span<const std::uint16_t> units);

// The same for UTF-16LE bytes; an odd trailing byte is ignored.
std::string utf16leBytesToUtf8(std::span<const std::uint8_t> bytes);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes bytes of code page 437 (the default OEM code page) to UTF-8.
std::string cp437ToUtf8(std::span<const std::uint8_t> bytes);

// The number of code points of a UTF-8 text, and the text cut to at most n code points.
std::size_t utf8Length(std::string_view text);
std::string utf8Prefix(std::string_view text, std::size_t maxCodePoints);

}  // namespace tarvik
