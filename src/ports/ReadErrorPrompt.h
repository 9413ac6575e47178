// The read-error port: the Abort, Retry or Ignore question of a failed sector read, and the
// warning with only an OK button that a disk service which could not be loaded gives at
// start-up. The desktop program answers with a message box, the command line on a terminal
// or by its --read-errors option, tests with a scripted answer. The engine asks through its
// context (EngineContext.h); without a prompt every failed read is aborted.
#pragma once

#include <string>

namespace tarvik {

// The values are the buttons' results of the message box it stands for (3, 4, 5).
enum class ReadErrorAnswer { Abort = 3, Retry = 4, Ignore = 5 };

class ReadErrorPrompt {
public:
    virtual ~ReadErrorPrompt() = default;
    // Caption and text are complete; the answer decides what happens to the failed part.
    virtual ReadErrorAnswer Ask(const std::string& caption, const std::string& text) = 0;
    // A warning box with OK.
    virtual void Warn(const std::string& caption, const std::string& text) = 0;
};

class EngineContext;
class Progress;

// Abort ends a search: while a watch is in place, an Abort answer to a failed read cancels the
// search's progress (so the search stops as after Cancel, keeping what it found) and is
// remembered, so that the search can tell the two ends apart; the reads the search makes
// on its way out are answered Abort without a question. Watches nest; the innermost one of
// the context hears the answer.
class ReadAbortWatch {
public:
    ReadAbortWatch(EngineContext& engine, Progress& progress);
    ~ReadAbortWatch();
    ReadAbortWatch(const ReadAbortWatch&) = delete;
    ReadAbortWatch& operator=(const ReadAbortWatch&) = delete;

    bool Aborted() const { return aborted_; }
    void NoteAbort();

private:
    EngineContext& engine_;
    Progress& progress_;
    ReadAbortWatch* outer_;
    bool aborted_ = false;
};

}  // namespace tarvik
