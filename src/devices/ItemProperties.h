// What the item properties dialog shows of one file or folder: the values the user may
// correct before viewing or saving it (name, size, first cluster), and read-only facts of its
// directory entry, each file system its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

struct ItemProperties {
    std::string Name;                   // as shown
    std::optional<std::uint64_t> Size;  // none for a folder, which has no size of its own
    // The width of the size the item keeps: a typed size keeps its low SizeBits bits.
    std::uint8_t SizeBits = 32;
    std::uint32_t FirstCluster = 0;
    // For a deleted file: the share (0 to 100) of its clusters still free, as "no FAT
    // (consecutive)" and as "free clusters only" read them.
    std::optional<std::uint8_t> RecoverableConsecutive, RecoverableFree;
    // Caption and text of each further fact, in the order shown.
    std::vector<std::pair<std::string, std::string>> Details;
};

}  // namespace tarvik
