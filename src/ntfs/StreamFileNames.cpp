#include "ntfs/StreamFileNames.h"

#include "util/SafeFileName.h"

#include <set>

namespace tarvik::ntfs {

namespace {

// The length of the UTF-8 sequence at text[i] when it encodes a bidirectional override or
// isolate (U+202A..U+202E, U+2066..U+2069), else 0.
std::size_t bidiControlAt(std::string_view text, std::size_t i) {
    if (text.size() - i < 3 || static_cast<unsigned char>(text[i]) != 0xE2) return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
    const bool embedding = b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE;
    const bool isolate = b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9;
    return embedding || isolate ? 3 : 0;
}

// The longest prefix of at most n bytes that does not split a UTF-8 sequence.
std::string_view utf8Cut(std::string_view text, std::size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

bool unsafeByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
    switch (c) {
        case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
        default: return false;
    }
}

}  // namespace

std::string SafeStreamPart(std::string_view streamName) {
    std::string safe;
    safe.reserve(streamName.size());
    for (std::size_t i = 0; i < streamName.size();) {
        if (const std::size_t n = bidiControlAt(streamName, i); n > 0) {
            safe += '_';
            i += n;
            continue;
        }
        safe += unsafeByte(streamName[i]) ? '_' : streamName[i];
        ++i;
    }
    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    return safe.empty() ? "_" : safe;
}

std::vector<std::string> StreamFileNames(std::string_view fileName, const std::vector<StreamNameIn>& streams) {
    const std::string file = SafeFileName(fileName);
    std::set<std::string> taken{file};
    std::vector<std::string> names;
    names.reserve(streams.size());
    for (const auto& stream : streams) {
        const std::string plain = file + "_" + SafeStreamPart(stream.name);
        std::string name = SafeFileName(plain);
        // The id is unique within the record; the count after it only settles names that a
        // cut to 255 bytes made equal.
        for (unsigned k = 0; taken.count(name) > 0; ++k) {
            const std::string suffix = "~" + std::to_string(stream.attributeId) + (k > 0 ? "-" + std::to_string(k) : "");
            name = std::string(utf8Cut(plain, kMaxFileNameBytes - suffix.size())) + suffix;
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace tarvik::ntfs
