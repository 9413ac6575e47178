// Installing a port for a scope: the object installs the front end's implementation when it
// is made and puts back whatever was installed before when it goes, on every way out of the
// scope, so no command or window has to remember to reset a port by hand. Scopes nest.
//
//   ScopedUserDialogs dialogs(&messages);   // message boxes of this command
//   ScopedFindDialog find(&dialog);         // and its find mask, until the function returns
#pragma once

#include "ports/CurrentDialogs.h"
#include "ports/FindDialog.h"
#include "ports/Log.h"
#include "ports/LostDataDialog.h"
#include "ports/ReadErrorPrompt.h"
#include "ports/SaveTarget.h"

namespace tarvik {

template <class Port, Port* (*Current)(), void (*Install)(Port*)>
class ScopedPort {
public:
    explicit ScopedPort(Port* port) : previous_(Current()) { Install(port); }
    ~ScopedPort() { Install(previous_); }
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

private:
    Port* previous_;
};

using ScopedUserDialogs = ScopedPort<UserDialogs, CurrentUserDialogs, SetUserDialogs>;
using ScopedReadErrorPrompt = ScopedPort<ReadErrorPrompt, CurrentReadErrorPrompt, SetReadErrorPrompt>;
using ScopedLogSink = ScopedPort<LogSink, CurrentLogSink, SetLogSink>;
using ScopedFindDialog = ScopedPort<FindDialog, CurrentFindDialog, SetFindDialog>;
using ScopedSaveTargetDialog = ScopedPort<SaveTargetDialog, CurrentSaveTargetDialog, SetSaveTargetDialog>;
using ScopedLostDataDialog = ScopedPort<LostDataDialog, CurrentLostDataDialog, SetLostDataDialog>;

}  // namespace tarvik
