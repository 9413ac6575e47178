// Names read from a disk made usable as one file name inside a chosen folder: no path
// separator, no NUL, not "" or "." or "..", at most 255 bytes, and still recognisable.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::size_t kMaxFileNameBytes = 255;

// "/" and NUL become "_"; "" becomes "_"; "." and ".." become "_" and "__"; a name longer
// than 255 bytes is cut at a character boundary, keeping a short extension.
std::string SafeFileName(std::string_view name);

}  // namespace tarvik
