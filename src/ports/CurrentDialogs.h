// The message boxes of the running front end, for the engine code that has no window of its
// own to ask through (boot-sector notices, registry errors). Without dialogs installed a
// message goes to the log at level 1 and a question answers No.
#pragma once

#include "ports/UserDialogs.h"

#include <string>

namespace tarvik {

// The dialogs of the running front end; null restores the log-only behaviour.
void SetUserDialogs(UserDialogs* dialogs);
UserDialogs* CurrentUserDialogs();

// A box with an OK button through the current dialogs.
void ShowMessageBox(MessageKind kind, const std::string& caption, const std::string& text);

}  // namespace tarvik
