/*
 * Parses the command line's read-error policy and answers read-error questions by it. Retries are
 * counted per repeated question, and each answer is reported through an optional callback. OneLine
 * flattens message text for those reports.
 */
#include "ports/ReadErrorPolicy.h"

#include <cctype>

namespace tarvik {

bool ParseReadErrorPolicy(const std::string& text, ReadErrorPolicy& policy, std::string* error) {
    ReadErrorPolicy parsed;
    parsed.explicitly = true;
    const std::string prefix = "retry=";
    if (text == "abort") {
        parsed.mode = ReadErrorPolicy::Mode::Abort;
    } else if (text == "ignore") {
        parsed.mode = ReadErrorPolicy::Mode::Ignore;
    } else if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size() && text.size() <= prefix.size() + 4) {
        const std::string digits = text.substr(prefix.size());
        bool allDigits = true;
        for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
        const int n = allDigits ? std::stoi(digits) : 0;
        if (n < 1 || n > 1000) {
            if (error) *error = "--read-errors: N of retry=N must be 1 to 1000, not \"" + digits + "\"";
            return false;
        }
        parsed.mode = ReadErrorPolicy::Mode::Retry;
        parsed.retries = n;
    } else {
        if (error) *error = "--read-errors: expected abort, ignore or retry=N, not \"" + text + "\"";
        return false;
    }
    // The policy is written only on success, so a failed parse leaves the caller's value
    // untouched.
    policy = parsed;
    return true;
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            // A line end adds a blank only when the text so far is non-empty and doesn't end in
            // one, so "a\r\nb" becomes "a b" and a leading newline adds nothing.
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

ReadErrorAnswer PolicyReadErrorPrompt::Ask(const std::string& caption, const std::string& text) {
    const std::string question = caption + ": " + OneLine(text);
    // A different question resets the retry count, while the same one asked again uses up retries,
    // so retry=2 answers Retry, Retry, then Abort.
    if (question != lastQuestion_) {
        lastQuestion_ = question;
        retriesOfLast_ = 0;
    }
    ReadErrorAnswer answer = ReadErrorAnswer::Abort;
    const char* word = "aborted";
    if (policy_.mode == ReadErrorPolicy::Mode::Ignore) {
        answer = ReadErrorAnswer::Ignore;
        word = "ignored";
    } else if (policy_.mode == ReadErrorPolicy::Mode::Retry && retriesOfLast_ < policy_.retries) {
        ++retriesOfLast_;
        answer = ReadErrorAnswer::Retry;
        word = "retrying";
    }
    if (report_) report_(std::string("read error, ") + word + ": " + question);
    return answer;
}

void PolicyReadErrorPrompt::Warn(const std::string& caption, const std::string& text) {
    if (report_) report_(caption + ": " + OneLine(text));
}

}  // namespace tarvik
