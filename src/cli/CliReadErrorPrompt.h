// The Abort, Retry or Ignore question on the command line: asked on the terminal when there
// is one (standard input, or /dev/tty when standard error is a terminal), otherwise answered
// by --read-errors abort|ignore|retry=N (default abort). An explicit --read-errors is
// followed without asking, so that scripts run the same in a terminal.
#pragma once

#include "ports/ReadErrorPrompt.h"

#include <cstdio>
#include <string>

namespace tarvik::cli {

struct ReadErrorPolicy {
    enum class Mode { Abort, Ignore, Retry } mode = Mode::Abort;
    int retries = 0;        // for Retry: how often one failed read is tried again before Abort
    bool explicitly = false;  // given on the command line
};

// "abort", "ignore", "retry=N" (N 1..1000). False with a message otherwise.
bool parseReadErrorPolicy(const std::string& text, ReadErrorPolicy& policy, std::string* error);

class CliReadErrorPrompt : public ReadErrorPrompt {
public:
    explicit CliReadErrorPrompt(ReadErrorPolicy policy);
    ~CliReadErrorPrompt() override;
    CliReadErrorPrompt(const CliReadErrorPrompt&) = delete;
    CliReadErrorPrompt& operator=(const CliReadErrorPrompt&) = delete;

    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;
    void Warn(const std::string& caption, const std::string& text) override;

    // The answer of the policy alone, for the same question asked again and again.
    ReadErrorAnswer PolicyAnswer(const std::string& caption, const std::string& text);

private:
    ReadErrorAnswer AskTerminal(const std::string& caption, const std::string& text);

    ReadErrorPolicy policy_;
    std::FILE* in_ = nullptr;   // the terminal to ask on, null when none
    std::FILE* out_ = nullptr;
    bool ownsTerminal_ = false;
    std::string lastQuestion_;
    int retriesOfLast_ = 0;
};

// Message text on one line: CR LF and LF become " ".
std::string OneLine(const std::string& text);

}  // namespace tarvik::cli
