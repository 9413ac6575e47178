// The sector range of --sectors FIRST:LAST (both included), as analyse and the lost-drive
// search take it.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik::cli {

struct SectorRange {
    std::uint32_t first = 0, last = 0;
};

// An empty text is every sector of the source. FIRST above LAST, a LAST past the source's end
// or anything but two decimal numbers is refused: false with the reason in *error.
bool ParseSectorRange(const std::string& text, std::uint32_t totalSectors, SectorRange& range, std::string* error);

}  // namespace tarvik::cli
