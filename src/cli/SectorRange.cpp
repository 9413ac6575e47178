#include "cli/SectorRange.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace tarvik::cli {

namespace {

std::optional<std::uint32_t> parseNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

bool ParseSectorRange(const std::string& text, std::uint32_t total, SectorRange& range, std::string* error) {
    if (text.empty()) {
        if (total == 0) return *error = "the source holds no sector", false;
        range = {0, total - 1};
        return true;
    }
    const auto colon = text.find(':');
    const auto first = colon == std::string::npos ? std::nullopt : parseNumber(std::string_view(text).substr(0, colon));
    const auto last = colon == std::string::npos ? std::nullopt : parseNumber(std::string_view(text).substr(colon + 1));
    if (!first || !last || *first > *last) return *error = "--sectors " + text + ": expected FIRST:LAST, FIRST <= LAST", false;
    if (*last >= total)
        return *error = "--sectors " + text + ": the source has " + std::to_string(total) + " sectors (0 to " +
                        std::to_string(total == 0 ? 0 : total - 1) + ")",
               false;
    range = {*first, *last};
    return true;
}

}  // namespace tarvik::cli
