/*
 * Maps UTF-16 units to upper case for comparing and hashing exFAT names. The default table covers
 * ASCII only; Decode expands a volume's compressed table into a full map, and Checksum works over
 * that table's raw bytes. sameName and nameHash both pass each unit through upcase, sameName after
 * turning UTF-8 names into UTF-16 with toUtf16.
 */
#include "exfat/UpcaseTable.h"

#include "util/ByteView.h"

namespace tarvik::exfat {

namespace {

// UTF-8 to UTF-16 units; a broken sequence gives U+FFFD.
std::vector<std::uint16_t> toUtf16(const std::string& s) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size()) { cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F); n = 2; }
        else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F); n = 4;
        }
        i += n;
        // Code points above U+FFFF become a surrogate pair: U+1F600 becomes 0xD83D, 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    return out;
}

}  // namespace

UpcaseTable::UpcaseTable() {
    // The default 128 entries map 'a' to 'z' onto 'A' to 'Z' and leave every other unit as it is.
    map_.resize(128);
    for (std::uint16_t u = 0; u < 128; ++u) map_[u] = (u >= 'a' && u <= 'z') ? std::uint16_t(u - 32) : u;
}

UpcaseTable UpcaseTable::Decode(std::span<const std::uint8_t> bytes) {
    UpcaseTable t;
    // Cleared so the map holds only what the bytes describe.
    t.map_.clear();
    const ByteView v(bytes);
    for (std::size_t at = 0; at + 1 < bytes.size() && t.map_.size() < 0x10000; at += 2) {
        const std::uint16_t unit = v.u16or0(at);
        // 0xFFFF followed by a count stands for that many units that map to themselves: at index
        // 0x61 a count of 3 adds 0x61, 0x62, 0x63; a 0xFFFF with no count after it is stored as
        // itself, and the map never grows past 0x10000 entries.
        if (unit == 0xFFFF && at + 3 < bytes.size()) {
            const std::uint32_t run = v.u16or0(at + 2);
            for (std::uint32_t i = 0; i < run && t.map_.size() < 0x10000; ++i)
                t.map_.push_back(static_cast<std::uint16_t>(t.map_.size()));
            at += 2;
        } else {
            t.map_.push_back(unit);
        }
    }
    return t;
}

std::uint32_t UpcaseTable::Checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    // Rotates the sum right by one bit and adds the next byte.
    for (const std::uint8_t b : bytes) sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + b;
    return sum;
}

bool UpcaseTable::sameName(const std::string& a, const std::string& b) const {
    const auto ua = toUtf16(a), ub = toUtf16(b);
    // Names of different UTF-16 lengths never match.
    if (ua.size() != ub.size()) return false;
    for (std::size_t i = 0; i < ua.size(); ++i)
        if (upcase(ua[i]) != upcase(ub[i])) return false;
    return true;
}

std::uint16_t UpcaseTable::nameHash(std::span<const std::uint16_t> units) const {
    std::uint16_t hash = 0;
    for (const std::uint16_t unit : units) {
        const std::uint16_t u = upcase(unit);
        // The upcased unit is hashed low byte first, with the same rotate-and-add as Checksum but
        // on 16 bits.
        for (const std::uint8_t b : {std::uint8_t(u & 0xFF), std::uint8_t(u >> 8)})
            hash = static_cast<std::uint16_t>(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + b);
    }
    return hash;
}

}  // namespace tarvik::exfat
