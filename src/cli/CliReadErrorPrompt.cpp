#include "cli/CliReadErrorPrompt.h"

#include <cctype>
#include <unistd.h>

namespace tarvik::cli {

bool parseReadErrorPolicy(const std::string& text, ReadErrorPolicy& policy, std::string* error) {
    policy.explicitly = true;
    if (text == "abort") {
        policy.mode = ReadErrorPolicy::Mode::Abort;
        return true;
    }
    if (text == "ignore") {
        policy.mode = ReadErrorPolicy::Mode::Ignore;
        return true;
    }
    const std::string prefix = "retry=";
    if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size() && text.size() <= prefix.size() + 4) {
        const std::string digits = text.substr(prefix.size());
        bool allDigits = true;
        for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        const int n = allDigits ? std::stoi(digits) : 0;
        if (n >= 1 && n <= 1000) {
            policy.mode = ReadErrorPolicy::Mode::Retry;
            policy.retries = n;
            return true;
        }
    }
    if (error) *error = "--read-errors: expected abort, ignore or retry=N (N from 1 to 1000), not \"" + text + "\"";
    return false;
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

CliReadErrorPrompt::CliReadErrorPrompt(ReadErrorPolicy policy) : policy_(policy) {
    if (policy_.explicitly) return;
    if (::isatty(STDIN_FILENO) == 1) {
        in_ = stdin;
        out_ = stderr;
    } else if (::isatty(STDERR_FILENO) == 1) {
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
    return in_ ? AskTerminal(caption, text) : PolicyAnswer(caption, text);
}

ReadErrorAnswer CliReadErrorPrompt::PolicyAnswer(const std::string& caption, const std::string& text) {
    const std::string question = caption + ": " + OneLine(text);
    if (question != lastQuestion_) {
        lastQuestion_ = question;
        retriesOfLast_ = 0;
    }
    ReadErrorAnswer answer = ReadErrorAnswer::Abort;
    const char* word = "abort";
    if (policy_.mode == ReadErrorPolicy::Mode::Ignore) {
        answer = ReadErrorAnswer::Ignore;
        word = "ignored";
    } else if (policy_.mode == ReadErrorPolicy::Mode::Retry && retriesOfLast_ < policy_.retries) {
        ++retriesOfLast_;
        answer = ReadErrorAnswer::Retry;
        word = "retry";
    }
    std::fprintf(stderr, "tarvik-cli: read error, %s: %s\n", word, question.c_str());
    return answer;
}

ReadErrorAnswer CliReadErrorPrompt::AskTerminal(const std::string& caption, const std::string& text) {
    std::fprintf(out_, "\n%s\n%s\n[a]bort, [r]etry, [i]gnore? ", caption.c_str(), OneLine(text).c_str());
    std::fflush(out_);
    for (;;) {
        char line[64];
        if (!std::fgets(line, sizeof line, in_)) return ReadErrorAnswer::Abort;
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

void CliReadErrorPrompt::Warn(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "tarvik-cli: %s: %s\n", caption.c_str(), OneLine(text).c_str());
}

}  // namespace tarvik::cli
