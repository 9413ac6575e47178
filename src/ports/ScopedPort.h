// Putting a port into the engine context for a scope: the object sets the context's slot to
// the front end's implementation when it is made and puts back whatever was there before
// when it goes, on every way out of the scope, so no command or window has to remember to
// reset a port by hand. Scopes nest.
//
//   ScopedPort dialogs(engine.Dialogs, &messages);   // message boxes of this command
//   ScopedPort find(engine.Find, &dialog);           // and its find dialog, until it returns
#pragma once

namespace tarvik {

template <class Port>
class ScopedPort {
public:
    ScopedPort(Port*& slot, Port* port) : slot_(slot), previous_(slot) { slot_ = port; }
    ~ScopedPort() { slot_ = previous_; }
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

private:
    Port*& slot_;
    Port* previous_;
};

}  // namespace tarvik
