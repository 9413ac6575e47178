/*
 * Keeps one process-wide pointer to the front end's dialogs; a message box goes through it when
 * set, otherwise to the log.
 */
#include "ports/CurrentDialogs.h"

#include "ports/Log.h"

namespace tarvik {

namespace {
// Not owned; it stays null until SetUserDialogs installs dialogs.
UserDialogs* current = nullptr;
}  // namespace

void SetUserDialogs(UserDialogs* dialogs) { current = dialogs; }
UserDialogs* CurrentUserDialogs() { return current; }

void ShowMessageBox(MessageKind kind, const std::string& caption, const std::string& text) {
    if (current) {
        current->ShowMessage(kind, caption, text);
        return;
    }
    Log(caption + ": " + text, 1);
}

}  // namespace tarvik
