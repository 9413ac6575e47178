// The current lost-data dialog.
#include "ports/LostDataDialog.h"

namespace tarvik {

namespace {
LostDataDialog* current = nullptr;
}  // namespace

void SetLostDataDialog(LostDataDialog* Dialog) { current = Dialog; }
LostDataDialog* CurrentLostDataDialog() { return current; }

}  // namespace tarvik
