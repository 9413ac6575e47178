// DisplayName: the marker rule, and the marker text an item's context chooses.
#include "fat/DisplayName.h"

#include "devices/CustomItems.h"
#include "ports/EngineContext.h"

namespace tarvik {

namespace {

bool continuation(std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

}  // namespace

std::string DisplayName(std::string_view Name, std::string_view Marker) {
    std::string result(Name);
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (static_cast<unsigned char>(result[i]) != 0xE5) continue;
        // 0xE5 leads a three-byte sequence in valid UTF-8; that is a character, not the marker.
        if (continuation(result, i + 1) && continuation(result, i + 2)) {
            i += 2;
            continue;
        }
        result.replace(i, 1, Marker);
        break;
    }
    return result;
}

std::string DisplayName(const TItem& Item) {
    const bool hasContext = Item.Drive && Item.Drive->Device;
    return DisplayName(Item.Name, hasContext ? std::string_view(Item.Drive->Context().DeletedNameMarker) : "_");
}

}  // namespace tarvik
