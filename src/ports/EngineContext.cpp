#include "ports/EngineContext.h"

namespace tarvik {

void EngineContext::Log(std::string_view text, int level) const {
    if (level > LogLevel) return;
    std::lock_guard lock(logMutex_);
    if (LogLines) LogLines->Add(std::string(text));
}

void EngineContext::LogHexDump(std::span<const std::uint8_t> buffer, std::size_t count) const {
    for (const auto& line : HexDumpLines(buffer, count)) Log(line, 3);
}

void EngineContext::ShowMessageBox(MessageKind kind, const std::string& caption, const std::string& text) const {
    if (Dialogs)
        Dialogs->ShowMessage(kind, caption, text);
    else
        Log(caption + ": " + text, 1);
}

void EngineContext::PumpMessages() const {
    if (Pump) Pump();
}

ReadErrorAnswer EngineContext::AskReadError(const std::string& caption, const std::string& text) {
    ReadAbortWatch* watch = watch_.load();
    // A search that was told Abort is ending: the reads it still makes on the way out (the
    // other tests of the same cluster) are not asked about again.
    if (watch && watch->Aborted()) return ReadErrorAnswer::Abort;
    const ReadErrorAnswer answer = Prompt ? Prompt->Ask(caption, text) : ReadErrorAnswer::Abort;
    if (answer == ReadErrorAnswer::Abort && watch) watch->NoteAbort();
    return answer;
}

void EngineContext::WarnUser(const std::string& caption, const std::string& text) const {
    if (Prompt)
        Prompt->Warn(caption, text);
    else
        Log(caption + ": " + text, 1);
}

}  // namespace tarvik
