/*
 * Makes names read from disk usable as one file name, cutting long names at a UTF-8 boundary.
 */
#include "util/SafeFileName.h"

namespace tarvik {

namespace {

constexpr std::size_t kKeptExtensionBytes = 32;

// The longest prefix of at most n bytes that does not split a UTF-8 sequence.
std::string_view utf8Cut(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace

std::string SafeFileName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) safe += (c == '/' || c == '\0') ? '_' : c;
    if (safe.empty() || safe == ".") return "_";
    if (safe == "..") return "__";
    if (safe.size() > kMaxFileNameBytes) {
        const auto dot = safe.rfind('.');
        const std::string extension =
            dot != std::string::npos && dot > 0 && safe.size() - dot <= kKeptExtensionBytes ? safe.substr(dot) : "";
        safe = std::string(utf8Cut(safe, kMaxFileNameBytes - extension.size())) + extension;
    }
    return safe;
}

}  // namespace tarvik
