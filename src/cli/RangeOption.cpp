/*
 * Turns a "FIRST:LAST" option into a NumberRange with both ends included. ParseNumber reads each
 * side strictly, ParseRangeOption checks the order and the source's bounds and puts the reason in
 * *error, and ParseSectorRange fixes those bounds to the source's sectors.
 */
#include "cli/RangeOption.h"

#include <charconv>

namespace tarvik::cli {

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters, a sign or a value above 32 bits all give nullopt.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool ParseRangeOption(const std::string& Option, const std::string& Text, std::uint32_t Lowest,
                      std::uint32_t Highest, const std::string& Unit, NumberRange& Range, std::string* error) {
    const auto colon = Text.find(':');
    // With no colon both ends are nullopt, so "12" fails as a format error; "1:2:3" fails because
    // "2:3" is not a number.
    const auto first = colon == std::string::npos ? std::nullopt : ParseNumber(std::string_view(Text).substr(0, colon));
    const auto last = colon == std::string::npos ? std::nullopt : ParseNumber(std::string_view(Text).substr(colon + 1));
    if (!first || !last || *first > *last)
        return *error = Option + " " + Text + ": expected FIRST:LAST, FIRST <= LAST", false;
    if (*first < Lowest || *last > Highest)
        return *error = Option + " " + Text + ": the source has " + Unit + " " + std::to_string(Lowest) + " to " +
                        std::to_string(Highest),
               false;
    Range = {*first, *last};
    return true;
}

bool ParseSectorRange(const std::string& text, std::uint32_t totalSectors, NumberRange& range, std::string* error) {
    // Without this guard, totalSectors - 1 would wrap to UINT32_MAX. With 100 sectors the range is
    // 0 to 99.
    if (totalSectors == 0) return *error = "the source holds no sector", false;
    if (text.empty()) {
        range = {0, totalSectors - 1};
        return true;
    }
    return ParseRangeOption("--sectors", text, 0, totalSectors - 1, "sectors", range, error);
}

}  // namespace tarvik::cli
