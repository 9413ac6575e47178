// Upper-case hexadecimal text of bytes and words, for log lines and positions.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

inline std::string ByteToHex(std::uint8_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

inline std::string WordToHex(std::uint16_t value) {
    return ByteToHex(static_cast<std::uint8_t>(value >> 8)) + ByteToHex(static_cast<std::uint8_t>(value));
}

// Upper-case hexadecimal of a 64-bit value with at least minDigits digits, no prefix.
inline std::string HexText(std::uint64_t value, int minDigits = 1) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), digits[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(out.size()) < minDigits) out.insert(out.begin(), '0');
    return out;
}

}  // namespace tarvik
