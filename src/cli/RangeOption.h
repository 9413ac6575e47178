// A range option of the command line, "FIRST:LAST" with both ends included (--sectors,
// --clusters), checked against the numbers the source has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::cli {

// A whole decimal number of 32 bits, nothing else.
std::optional<std::uint32_t> ParseNumber(std::string_view text);

struct NumberRange {
    std::uint32_t first = 0, last = 0;
};

// Option ("--clusters") and its Text; Lowest..Highest are what the source has, Unit names
// them ("sectors", "clusters"). False with the reason in *error.
bool ParseRangeOption(const std::string& Option, const std::string& Text, std::uint32_t Lowest,
                      std::uint32_t Highest, const std::string& Unit, NumberRange& Range, std::string* error);

// --sectors of a source of totalSectors sectors, as analyse and the lost-drive search take
// it; an empty text is every sector.
bool ParseSectorRange(const std::string& text, std::uint32_t totalSectors, NumberRange& range, std::string* error);

}  // namespace tarvik::cli
