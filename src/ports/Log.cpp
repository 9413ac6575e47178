/*
 * Formats a buffer as hex dump lines: a header, then one line per 16 bytes with offset, hex values
 * and characters, then an empty line.
 */
#include "ports/Log.h"

#include "util/Hex.h"
#include "util/Utf.h"

namespace tarvik {

std::vector<std::string> HexDumpLines(std::span<const std::uint8_t> buffer, std::size_t count) {
    std::vector<std::string> lines{"Hexdump: "};
    std::size_t offset = 0;
    // A do-while, so a count of zero still yields one line; positions past the buffer's end show
    // as 00.
    do {
        std::string line = WordToHex(static_cast<std::uint16_t>(offset)) + "h : ";
        std::string chars;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::size_t at = offset + i;
            const std::uint8_t b = at < buffer.size() ? buffer[at] : 0;
            line += ' ';
            line += ByteToHex(b);
            // Bytes above 0x7F show as their Latin-1 characters, so the line stays valid text.
            if (b < 11)
                chars += '.';
            else
                appendUtf8(chars, b);
        }
        lines.push_back(line + "  :  " + chars);
        offset += 16;
    } while (offset < count);
    lines.emplace_back();
    return lines;
}

}  // namespace tarvik
