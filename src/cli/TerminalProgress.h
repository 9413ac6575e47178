// The progress port on a terminal: a one-line bar with the percentage, the first text line
// and the time left, redrawn on standard error only when it is a terminal.
#pragma once

#include "ports/Progress.h"

#include <cstdio>

namespace tarvik::cli {

class TerminalProgress : public Progress {
public:
    explicit TerminalProgress(std::FILE* out = stderr, const platform::Clock& clock = platform::steadyClock());
    ~TerminalProgress() override;
    // Ends the bar's line so the next message starts on a fresh one.
    void finish();

protected:
    void showBar() override { draw(); }
    void showTexts() override { draw(); }
    void showTimeLeft() override { draw(); }
    void showWindow(bool visible) override;

private:
    void draw();
    std::FILE* out_;
    bool terminal_;
    bool drawn_ = false;
};

// A terminal progress that Ctrl+C cancels as the Cancel button does.
class CancellableProgress : public TerminalProgress {
public:
    void PumpMessages() override;
};

}  // namespace tarvik::cli
