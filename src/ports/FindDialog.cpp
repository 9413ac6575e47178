// The find port's mask rule.
#include "ports/FindDialog.h"

namespace tarvik {

std::string NormaliseFindMask(std::string_view Text) {
    if (Text.empty()) return "*";
    // A mask without a dot matches anywhere in the name; a star it already has at either end
    // is not doubled.
    if (Text.find('.') == std::string_view::npos)
        return (Text.starts_with('*') ? "" : "*") + std::string(Text) + (Text.ends_with('*') ? "" : "*");
    return std::string(Text);
}

}  // namespace tarvik
