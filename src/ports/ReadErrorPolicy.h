// Answers to the Abort, Retry or Ignore question without a person to ask: a fixed policy
// (abort, ignore, or retry a failed read N times and then abort), each answer reported
// as one line. The command line uses it when no terminal can be asked.
#pragma once

#include "ports/ReadErrorPrompt.h"

#include <functional>
#include <string>

namespace tarvik {

struct ReadErrorPolicy {
    enum class Mode { Abort, Ignore, Retry } mode = Mode::Abort;
    int retries = 0;          // Retry: how often one failed read is tried again before Abort
    bool explicitly = false;  // chosen by the user rather than the default
};

// "abort", "ignore", "retry=N" (N from 1 to 1000). False with a message otherwise.
bool ParseReadErrorPolicy(const std::string& text, ReadErrorPolicy& policy, std::string* error);

// Message text on one line: line ends become single blanks.
std::string OneLine(const std::string& text);

class PolicyReadErrorPrompt : public ReadErrorPrompt {
public:
    using Report = std::function<void(const std::string& line)>;
    explicit PolicyReadErrorPrompt(ReadErrorPolicy policy, Report report = {})
        : policy_(policy), report_(std::move(report)) {}

    // The same question asked again (the same read failing anew) counts against the retries;
    // another question starts afresh.
    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;
    void Warn(const std::string& caption, const std::string& text) override;

private:
    ReadErrorPolicy policy_;
    Report report_;
    std::string lastQuestion_;
    int retriesOfLast_ = 0;
};

}  // namespace tarvik
