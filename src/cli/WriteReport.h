// What the writing commands (save, ntfs-recover) tell about each item: the decision on a
// file the user already has, and the report of every item written, skipped or failed, as
// text or as JSON Lines, with the summary at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::cli {

enum class Overwrite { Ask, All, Never };
// "ask", "all" or "never"; nullopt for anything else.
std::optional<Overwrite> ParseOverwrite(const std::string& text);

// Asks "[y]es, [n]o, [a]ll?" on standard error and reads the answer from standard input;
// 'n' when the input ends.
char AskYesNoAll(const std::string& caption, const std::string& text);

// Whether existing files may be replaced: --overwrite all yes, never no, ask on a terminal
// (standard input one) asks for each until the answer is "all"; without a terminal no.
class ReplaceDecision {
public:
    explicit ReplaceDecision(Overwrite option);
    bool asks() const { return asking_; }
    bool replacesAll() const { return all_; }
    bool mayReplace(const std::string& path);

private:
    bool asking_ = false;
    bool all_ = false;
};

class WriteReport {
public:
    enum class Outcome { Written, Skipped, Failed };
    struct Item {
        Outcome outcome = Outcome::Written;
        std::string path;  // below the output folder
        std::string name;  // as on the disk
        bool folder = false;
        std::optional<std::uint64_t> size;
        std::optional<std::uint64_t> position;  // NTFS record position
        std::string reason;
        // A written file whose bytes may not all be its own: named on standard error, counted
        // as warned.
        std::string warning;
    };
    WriteReport(std::string command, std::string out, bool json) : command_(std::move(command)), out_(std::move(out)), json_(json) {}
    // Written items go to standard output; skipped and failed ones are named on standard
    // error with their reason as well (JSON Lines: all on standard output).
    void add(const Item& item);
    // The closing line: counts on standard error (and a summary object with --json). Written
    // counts files (warned ones among them); the folders made for them are counted apart.
    void finish(bool interrupted);
    int written() const { return written_; }
    int skipped() const { return skipped_; }
    int failed() const { return failed_; }
    int warned() const { return warned_; }

private:
    std::string command_;
    std::string out_;
    bool json_;
    int written_ = 0, skipped_ = 0, failed_ = 0, foldersMade_ = 0, warned_ = 0;
};

// The path of a file below folder, relative to it ("Docs/README.TXT"); the path itself when
// it is not below.
std::string PathBelow(const std::string& folder, const std::string& path);

}  // namespace tarvik::cli
