// Builders of exFAT directory entries for tests: a file entry set with its name and checksum
// (deleted when asked), and a lone entry of a given type.
#pragma once

#include "exfat/EntrySets.h"
#include "exfat/UpcaseTable.h"

#include <string>
#include <vector>

namespace tarvik::exfat {

using Bytes = std::vector<std::uint8_t>;

inline std::vector<std::uint16_t> units(const std::u16string& s) { return {s.begin(), s.end()}; }

// A file entry set for name, with its checksum; deleted clears the in-use bits afterwards.
inline Bytes entrySet(const std::u16string& name, std::uint16_t attributes, std::uint32_t cluster, std::uint64_t length,
                      std::uint8_t flags = 0x01, bool deleted = false) {
    const std::size_t names = (name.size() + 14) / 15;
    Bytes b((2 + names) * 32, 0);
    b[0] = 0x85;
    b[1] = static_cast<std::uint8_t>(1 + names);
    putLE(b, 4, attributes, 2);
    // 2021-03-04 05:06:07.89 +01:00 modified.
    const std::uint32_t stamp = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 3u;
    putLE(b, 12, stamp, 4);
    b[21] = 189;   // 1.89 s
    b[23] = 0x84;  // valid, +4 quarters
    b[32] = 0xC0;
    b[33] = flags;
    b[35] = static_cast<std::uint8_t>(name.size());
    putLE(b, 36, UpcaseTable().nameHash(units(name)), 2);
    putLE(b, 40, length, 8);
    putLE(b, 52, cluster, 4);
    putLE(b, 56, length, 8);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t e = 64 + (i / 15) * 32;
        b[e] = 0xC1;
        putLE(b, e + 2 + 2 * (i % 15), name[i], 2);
    }
    for (std::size_t k = 2; k < 2 + names; ++k) b[k * 32] = 0xC1;
    putLE(b, 2, EntrySetChecksum(b), 2);
    if (deleted)
        for (std::size_t k = 0; k < 2 + names; ++k) b[k * 32] &= 0x7F;
    return b;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes entry(std::uint8_t type) {
    Bytes e(32, 0);
    e[0] = type;
    return e;
}

}  // namespace tarvik::exfat
