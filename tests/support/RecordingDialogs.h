// Message boxes for tests: every message is kept, every question answered as told.
#pragma once

#include "ports/UserDialogs.h"

#include <string>
#include <vector>

namespace tarvik::test {

struct RecordingDialogs : UserDialogs {
    std::vector<std::string> messages;
    Answer answer = Answer::No;
    void ShowMessage(MessageKind, const std::string&, const std::string& text) override { messages.push_back(text); }
    Answer AskYesNo(const std::string&, const std::string& text) override {
        messages.push_back(text);
        return answer;
    }
    Answer AskYesNoAll(const std::string& caption, const std::string& text) override { return AskYesNo(caption, text); }
};

}  // namespace tarvik::test
