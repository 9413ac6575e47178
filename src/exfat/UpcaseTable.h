// The up-case table of an exFAT volume: the capital of each UTF-16 unit, which names are
// compared and hashed through. On disk it is compressed: the unit FFFF followed by a count
// says that many units map to themselves.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik::exfat {

class UpcaseTable {
public:
    // Without a table read from the volume: ASCII letters only, as the format's minimal table.
    UpcaseTable();
    // Decodes a table; units past its end map to themselves.
    static UpcaseTable Decode(std::span<const std::uint8_t> bytes);
    // The checksum the up-case entry keeps of the table's bytes.
    static std::uint32_t Checksum(std::span<const std::uint8_t> bytes);

    std::uint16_t upcase(std::uint16_t unit) const { return unit < map_.size() ? map_[unit] : unit; }
    // Whether two UTF-8 names are the same through the table (exFAT names ignore letter case).
    bool sameName(const std::string& a, const std::string& b) const;
    // The name hash the stream entry keeps, over the up-cased UTF-16 units.
    std::uint16_t nameHash(std::span<const std::uint16_t> units) const;

private:
    std::vector<std::uint16_t> map_;
};

}  // namespace tarvik::exfat
