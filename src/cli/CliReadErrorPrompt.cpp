/*
 * Asks the Abort, Retry or Ignore question on a terminal when one can be found, and otherwise
 * leaves the answer to the read-error policy. The constructor picks the terminal once, and Ask
 * either prompts there or hands over to PolicyReadErrorPrompt::Ask. Only a /dev/tty opened here is
 * owned, so only that one is closed.
 */
#include "cli/CliReadErrorPrompt.h"

#include <cctype>
#include <unistd.h>

namespace tarvik::cli {

CliReadErrorPrompt::CliReadErrorPrompt(ReadErrorPolicy policy)
    : PolicyReadErrorPrompt(policy, [](const std::string& line) { std::fprintf(stderr, "tarvik-cli: %s\n", line.c_str()); }) {
    // With an explicit --read-errors, in_ stays null, so every Ask follows the policy without
    // prompting, even in a terminal.
    if (policy.explicitly) return;
    if (::isatty(STDIN_FILENO) == 1) {
        in_ = stdin;
        out_ = stderr;
    } else if (::isatty(STDERR_FILENO) == 1) {
        // Standard input is not a terminal here (for example a pipe) but standard error is, so
        // /dev/tty serves for both asking and answering. in_ and out_ are then the same stream,
        // closed once by the destructor.
        if (std::FILE* tty = std::fopen("/dev/tty", "r+")) {
            in_ = out_ = tty;
            ownsTerminal_ = true;
        }
    }
}

CliReadErrorPrompt::~CliReadErrorPrompt() {
    if (ownsTerminal_) std::fclose(in_);
}

ReadErrorAnswer CliReadErrorPrompt::Ask(const std::string& caption, const std::string& text) {
    if (!in_) return PolicyReadErrorPrompt::Ask(caption, text);
    std::fprintf(out_, "\n%s\n%s\n[a]bort, [r]etry, [i]gnore? ", caption.c_str(), OneLine(text).c_str());
    std::fflush(out_);
    for (;;) {
        char line[64];
        if (!std::fgets(line, sizeof line, in_)) return ReadErrorAnswer::Abort;  // end of input
        // Only the first character of the answer counts, in either case. An empty line or any
        // other letter asks again.
        switch (std::tolower(static_cast<unsigned char>(line[0]))) {
        case 'a': return ReadErrorAnswer::Abort;
        case 'r': return ReadErrorAnswer::Retry;
        case 'i': return ReadErrorAnswer::Ignore;
        default:
            std::fprintf(out_, "[a]bort, [r]etry, [i]gnore? ");
            std::fflush(out_);
        }
    }
}

}  // namespace tarvik::cli
