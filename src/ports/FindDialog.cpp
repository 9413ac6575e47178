// The find port's mask rule and the current dialog.
#include "ports/FindDialog.h"

namespace tarvik {

namespace {
FindDialog* current = nullptr;
}  // namespace

std::string NormaliseFindMask(std::string_view Text) {
    if (Text.empty()) return "*";
    if (Text.find('.') == std::string_view::npos) return "*" + std::string(Text) + "*";
    return std::string(Text);
}

void SetFindDialog(FindDialog* Dialog) { current = Dialog; }
FindDialog* CurrentFindDialog() { return current; }

}  // namespace tarvik
