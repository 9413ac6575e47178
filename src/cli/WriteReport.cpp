#include "cli/WriteReport.h"

#include "cli/Output.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

std::optional<Overwrite> ParseOverwrite(const std::string& text) {
    if (text == "ask") return Overwrite::Ask;
    if (text == "all") return Overwrite::All;
    if (text == "never") return Overwrite::Never;
    return std::nullopt;
}

char AskYesNoAll(const std::string& caption, const std::string& text) {
    std::string oneLine = text;
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    for (;;) {
        std::fprintf(stderr, "\n%s: %s\n[y]es, [n]o, [a]ll? ", caption.c_str(), PrintableText(oneLine).c_str());
        std::fflush(stderr);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return 'n';
        const char answer = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
        if (answer == 'y' || answer == 'n' || answer == 'a') return answer;
    }
}

ReplaceDecision::ReplaceDecision(Overwrite option)
    : asking_(option == Overwrite::Ask && ::isatty(STDIN_FILENO) == 1), all_(option == Overwrite::All) {}

bool ReplaceDecision::mayReplace(const std::string& path) {
    if (all_) return true;
    if (!asking_) return false;
    switch (AskYesNoAll("Confirm", "The output folder already has " + path + ". Replace it?")) {
    case 'y': return true;
    case 'a': all_ = true; return true;
    default: return false;
    }
}

namespace {

const char* outcomeText(WriteReport::Outcome outcome) {
    switch (outcome) {
    case WriteReport::Outcome::Written: return "written";
    case WriteReport::Outcome::Skipped: return "skipped";
    case WriteReport::Outcome::Failed: return "failed";
    }
    return "";
}

}  // namespace

void WriteReport::add(const Item& item) {
    switch (item.outcome) {
    // A folder made is not a file written: run again, its files are what is skipped.
    case Outcome::Written: ++(item.folder ? foldersMade_ : written_); break;
    case Outcome::Skipped: ++skipped_; break;
    case Outcome::Failed: ++failed_; break;
    }
    if (json_) {
        nlohmann::ordered_json line = {{"result", outcomeText(item.outcome)},
                                       {"path", item.path},
                                       {"name", item.name},
                                       {"kind", item.folder ? "folder" : "file"}};
        line["size"] = item.size ? nlohmann::ordered_json(*item.size) : nlohmann::ordered_json(nullptr);
        if (item.position) line["position"] = *item.position;
        line["reason"] = StringOrNull(item.reason);
        line["warning"] = StringOrNull(item.warning);
        PrintJsonLine(line);
    } else if (item.outcome == Outcome::Written) {
        std::cout << PrintableText(item.path) << (item.folder ? "/" : "") << "\n";
    }
    if (!item.warning.empty()) {
        ++warned_;
        std::cerr << "tarvik-cli " << command_ << ": warning: " << PrintableText(item.path) << ": "
                  << PrintableText(item.warning) << "\n";
    }
    if (item.outcome != Outcome::Written)
        std::cerr << "tarvik-cli " << command_ << ": " << outcomeText(item.outcome) << " "
                  << PrintableText(item.path) << (item.folder ? "/" : "") << ": " << PrintableText(item.reason)
                  << "\n";
}

void WriteReport::finish(bool interrupted) {
    std::cout.flush();
    if (json_)
        PrintJsonLine({{"result", "summary"},
                       {"out", out_},
                       {"written", written_},
                       {"skipped", skipped_},
                       {"failed", failed_},
                       {"folders_made", foldersMade_},
                       {"warned", warned_},
                       {"interrupted", interrupted}});
    std::cerr << "tarvik-cli " << command_ << ": " << written_ << " written, "
              << (warned_ > 0 ? std::to_string(warned_) + " of them with a warning, " : std::string()) << skipped_
              << " skipped, "
              << failed_ << " failed into " << out_;
    if (foldersMade_ > 0) std::cerr << " (" << foldersMade_ << (foldersMade_ == 1 ? " folder" : " folders") << " made)";
    std::cerr << (interrupted ? " (interrupted)" : "") << "\n";
}

std::string PathBelow(const std::string& folder, const std::string& path) {
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    prefix += '/';
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
    return path;
}

}  // namespace tarvik::cli
