// The current save dialog.
#include "ports/SaveTarget.h"

namespace tarvik {

namespace {
SaveTargetDialog* current = nullptr;
}  // namespace

void SetSaveTargetDialog(SaveTargetDialog* Dialog) { current = Dialog; }
SaveTargetDialog* CurrentSaveTargetDialog() { return current; }

}  // namespace tarvik
