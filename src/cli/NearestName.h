// The known name closest to a mistyped one, for "did you mean" hints.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik::cli {

// The name with the fewest single-character edits from word, when it needs at most a third
// of the word's length (at least one, at most three) edits; nullopt otherwise.
std::optional<std::string> NearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace tarvik::cli
