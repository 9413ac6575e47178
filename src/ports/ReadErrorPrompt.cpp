#include "ports/ReadErrorPrompt.h"

#include "ports/Log.h"

#include <atomic>

namespace tarvik {

namespace {
std::atomic<ReadErrorPrompt*> currentPrompt{nullptr};
}

void ReadErrorPrompt::Warn(const std::string& caption, const std::string& text) { Log(caption + ": " + text, 1); }

void SetReadErrorPrompt(ReadErrorPrompt* prompt) { currentPrompt.store(prompt); }
ReadErrorPrompt* CurrentReadErrorPrompt() { return currentPrompt.load(); }

ReadErrorAnswer AskReadError(const std::string& caption, const std::string& text) {
    ReadErrorPrompt* prompt = currentPrompt.load();
    return prompt ? prompt->Ask(caption, text) : ReadErrorAnswer::Abort;
}

void WarnUser(const std::string& caption, const std::string& text) {
    ReadErrorPrompt* prompt = currentPrompt.load();
    if (prompt)
        prompt->Warn(caption, text);
    else
        Log(caption + ": " + text, 1);
}

}  // namespace tarvik
