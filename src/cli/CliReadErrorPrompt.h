// The Abort, Retry or Ignore question on the command line: asked on the terminal when there
// is one (standard input, or /dev/tty when standard error is a terminal), otherwise answered
// by --read-errors abort|ignore|retry=N (default abort). An explicit --read-errors is
// followed without asking, so that scripts run the same in a terminal.
#pragma once

#include "ports/ReadErrorPolicy.h"

#include <cstdio>
#include <string>

namespace tarvik::cli {

class CliReadErrorPrompt : public PolicyReadErrorPrompt {
public:
    explicit CliReadErrorPrompt(ReadErrorPolicy policy);
    ~CliReadErrorPrompt() override;
    CliReadErrorPrompt(const CliReadErrorPrompt&) = delete;
    CliReadErrorPrompt& operator=(const CliReadErrorPrompt&) = delete;

    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;

private:
    std::FILE* in_ = nullptr;  // the terminal to ask on, null when none
    std::FILE* out_ = nullptr;
    bool ownsTerminal_ = false;
};

}  // namespace tarvik::cli
