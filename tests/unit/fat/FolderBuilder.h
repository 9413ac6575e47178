// Directory entries built byte by byte for the folder tests: 8.3 entries, long-name runs
// (with their checksum byte, which the reader compares only among the pieces), and the
// places of the floppy fixture's root folder and clusters.
#pragma once

#include "FatDriveFixture.h"
#include "fat/DirEntry.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace tarvik::test {

using Entry = std::array<std::uint8_t, 32>;

// The floppy of FatDriveFixture: root folder at sectors 19..32, cluster c at 33 + c - 2.
inline constexpr std::uint32_t kFloppyRoot = 19;
inline std::uint32_t FloppyCluster(std::uint32_t c) { return 33 + c - 2; }

inline Entry ShortEntry(const std::string& name11, std::uint8_t attributes, std::uint32_t cluster,
                        std::uint32_t size = 0) {
    Entry e{};
    std::memset(e.data(), ' ', 11);
    std::memcpy(e.data(), name11.data(), std::min<std::size_t>(11, name11.size()));
    e[11] = attributes;
    e[20] = static_cast<std::uint8_t>(cluster >> 16), e[21] = static_cast<std::uint8_t>(cluster >> 24);
    e[26] = static_cast<std::uint8_t>(cluster), e[27] = static_cast<std::uint8_t>(cluster >> 8);
    e[24] = 0x21, e[25] = 0x58;  // 01.01.2024
    for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return e;
}

// The pieces of a long name in disk order (the last part first, marked 0x40). Each piece
// gets checksum `checksum`, or the values in `checksums` piece by piece in disk order.
inline std::vector<Entry> LongNameRun(const std::u16string& name, std::uint8_t checksum = 0x5A,
                                      std::vector<std::uint8_t> checksums = {}) {
    std::u16string units = name;
    if (units.size() % 13 != 0) {
        units.push_back(0);
        while (units.size() % 13 != 0) units.push_back(0xFFFF);
    }
    const std::size_t pieces = units.size() / 13;
    static constexpr std::uint8_t kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<Entry> run;
    for (std::size_t k = pieces; k-- > 0;) {
        Entry e{};
        e[0] = static_cast<std::uint8_t>((k + 1) | (k + 1 == pieces ? 0x40 : 0));
        e[11] = fat::kAttrLongName;
        e[13] = checksums.empty() ? checksum : checksums[run.size()];
        for (int i = 0; i < 13; ++i) {
            const char16_t u = units[k * 13 + static_cast<std::size_t>(i)];
            e[kAt[i]] = static_cast<std::uint8_t>(u);
            e[kAt[i] + 1] = static_cast<std::uint8_t>(u >> 8);
        }
        run.push_back(e);
    }
    return run;
}

inline Entry Deleted(Entry e) {
    e[0] = fat::kDeletedMarker;
    return e;
}

// Writes entries one after the other from entry `index` of the folder starting at volume
// sector `sector`; the disk is a whole-disk image of the volume (start 0).
inline void PutEntries(SparseSource& disk, std::uint32_t sector, std::size_t index, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        auto& s = disk.sector(sector + index / 16);
        std::memcpy(s.data() + (index % 16) * 32, e.data(), 32);
        ++index;
    }
}

// "." and ".." of a folder at `cluster` whose parent is at `parent`.
inline std::vector<Entry> DotEntries(std::uint32_t cluster, std::uint32_t parent) {
    return {ShortEntry(".", fat::kAttrFolder, cluster), ShortEntry("..", fat::kAttrFolder, parent)};
}

}  // namespace tarvik::test
