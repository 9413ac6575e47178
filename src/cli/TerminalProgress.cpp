#include "cli/TerminalProgress.h"

#include "cli/Interrupt.h"
#include "util/Utf.h"

#include <string>
#include <unistd.h>

namespace tarvik::cli {

TerminalProgress::TerminalProgress(std::FILE* out, const platform::Clock& clock)
    : Progress(clock), out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::finish() {
    if (drawn_) std::fputs("\r\033[K", out_);
    drawn_ = false;
    std::fflush(out_);
}

void TerminalProgress::showWindow(bool visible) {
    if (!visible) finish();
}

void TerminalProgress::draw() {
    if (!terminal_ || !Visible()) return;
    constexpr int width = 30;
    std::string line = "\r\033[K";
    if (BarVisible()) {
        const int filled = BarPercent() * width / 100;
        line += "[" + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(width - filled), '.') + "] " + std::to_string(BarPercent()) + "% ";
    }
    line += utf8Prefix(Line(0).empty() ? Caption() : Line(0), 40);
    if (!TimeLeftText().empty()) line += "  " + TimeLeftText();
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void CancellableProgress::PumpMessages() {
    if (interruptFlag().load()) Cancel();
}

}  // namespace tarvik::cli
