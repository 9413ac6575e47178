#include "ports/ReadErrorPrompt.h"

#include "ports/Log.h"
#include "ports/Progress.h"

#include <atomic>

namespace tarvik {

namespace {
std::atomic<ReadErrorPrompt*> currentPrompt{nullptr};
// The questions are asked on the thread that runs the search; workers read without them.
std::atomic<ReadAbortWatch*> currentWatch{nullptr};
}

void ReadErrorPrompt::Warn(const std::string& caption, const std::string& text) { Log(caption + ": " + text, 1); }

void SetReadErrorPrompt(ReadErrorPrompt* prompt) { currentPrompt.store(prompt); }
ReadErrorPrompt* CurrentReadErrorPrompt() { return currentPrompt.load(); }

ReadErrorAnswer AskReadError(const std::string& caption, const std::string& text) {
    ReadAbortWatch* watch = currentWatch.load();
    // A search that was told Abort is ending: the reads it still makes on the way out (the
    // other tests of the same cluster) are not asked about again.
    if (watch && watch->Aborted()) return ReadErrorAnswer::Abort;
    ReadErrorPrompt* prompt = currentPrompt.load();
    const ReadErrorAnswer answer = prompt ? prompt->Ask(caption, text) : ReadErrorAnswer::Abort;
    if (answer == ReadErrorAnswer::Abort && watch) watch->NoteAbort();
    return answer;
}

ReadAbortWatch::ReadAbortWatch(Progress& progress) : progress_(progress), outer_(currentWatch.load()) {
    currentWatch.store(this);
}

ReadAbortWatch::~ReadAbortWatch() { currentWatch.store(outer_); }

void ReadAbortWatch::NoteAbort() {
    aborted_ = true;
    progress_.Cancel();
}

void WarnUser(const std::string& caption, const std::string& text) {
    ReadErrorPrompt* prompt = currentPrompt.load();
    if (prompt)
        prompt->Warn(caption, text);
    else
        Log(caption + ": " + text, 1);
}

}  // namespace tarvik
