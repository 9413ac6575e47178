// DisplayName and its options.
#include "fat/DisplayName.h"

#include "fat/Options.h"

namespace tarvik {

namespace {

const TOptions* options = nullptr;

bool continuation(std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

}  // namespace

void SetDisplayNameOptions(const TOptions* Options) { options = Options; }
const TOptions* CurrentDisplayNameOptions() { return options; }

std::string DisplayName(std::string_view Name) {
    static const TOptions defaults;
    const TOptions& o = options ? *options : defaults;
    std::string result(Name);
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (static_cast<unsigned char>(result[i]) != 0xE5) continue;
        // 0xE5 leads a three-byte sequence in valid UTF-8; that is a character, not the marker.
        if (continuation(result, i + 1) && continuation(result, i + 2)) {
            i += 2;
            continue;
        }
        result.replace(i, 1, o.DeletedUseMultiByte ? o.DeletedCharMultibyte : o.DeletedCharAnsi);
        break;
    }
    return result;
}

}  // namespace tarvik
