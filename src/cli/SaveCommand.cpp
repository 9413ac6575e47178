// tarvik-cli save: files and folder trees of a FAT drive into a folder, through the same
// save run as the browser's "Save to..." (questions, free-space test, progress, Cancel).
// Deleted items are read from consecutive clusters unless --fat-mode says otherwise.
#include "cli/Commands.h"
#include "cli/FatSource.h"
#include "cli/Interrupt.h"
#include "cli/TerminalProgress.h"

#include "platform/ExaminedSources.h"
#include "platform/TargetPaths.h"
#include "ports/CurrentDialogs.h"
#include "ports/ScopedPort.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

// Replace questions: asked on the terminal with --overwrite ask, otherwise answered No.
class SaveMessages : public StderrMessages {
public:
    bool ask = false;
    Answer AskYesNoAll(const std::string& caption, const std::string& text) override {
        if (!ask) return Answer::No;
        std::string oneLine = text;
        for (char& c : oneLine)
            if (c == '\n' || c == '\r') c = ' ';
        for (;;) {
            std::fprintf(stderr, "\n%s: %s\n[y]es, [n]o, [a]ll? ", caption.c_str(), oneLine.c_str());
            std::fflush(stderr);
            char line[64];
            if (!std::fgets(line, sizeof line, stdin)) return Answer::No;
            switch (std::tolower(static_cast<unsigned char>(line[0]))) {
            case 'y': return Answer::Yes;
            case 'n': return Answer::No;
            case 'a': return Answer::All;
            default: break;
            }
        }
    }
};

// Ctrl+C cancels the run as the Cancel button does: the file being written is removed.
class SaveProgress : public TerminalProgress {
public:
    void PumpMessages() override {
        if (interruptFlag().load()) Cancel();
    }
};

}  // namespace

int runSave(const SaveOptions& options) {
    SaveMessages messages;
    messages.source = options.from.source;
    if (options.overwrite != "ask" && options.overwrite != "all" && options.overwrite != "never") {
        std::cerr << "tarvik-cli: --overwrite must be ask, all or never\n";
        return exitBadSource;
    }
    if (options.paths.empty() && !options.all) {
        std::cerr << "tarvik-cli: name the items to save, or --all\n";
        return exitBadSource;
    }
    messages.ask = options.overwrite == "ask" && ::isatty(STDIN_FILENO) == 1;
    const ScopedUserDialogs installedDialogs(&messages);
    ReadFailureCounter readFailures;
    FatSource source;
    if (!OpenCommandSource(options.from, source, readFailures)) return exitBadSource;
    std::string error;
    // Checked before the folder is made: even making it would write onto the examined disk.
    if (const auto refusal = platform::RefusalForTargetFolder(options.out)) {
        std::cerr << "tarvik-cli: " << *refusal << "\n";
        SetUserDialogs(nullptr);
        return exitBadSource;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.out, ec);
    if (platform::pathKindOf(options.out) != platform::PathKind::Directory) {
        std::cerr << "tarvik-cli: " << options.out << ": cannot save there: not a folder"
                  << (ec ? " (" + ec.message() + ")" : "") << "\n";
        return exitBadSource;
    }
    TFATdrive& drive = *source.drive;
    const TopFolder top = options.deleted ? TopFolder::Deleted : TopFolder::Root;
    int code = exitOk;
    std::vector<TItem*> items;
    if (options.all) {
        TFATDirectory* folder = TopFolderOf(drive, top);
        if (!folder->Children) folder->ReadChildren(options.deleted, true);
        if (folder->Children)
            for (const auto& child : *folder->Children) items.push_back(child.get());
    }
    for (const std::string& path : options.paths) {
        TItem* item = FindItemByPath(drive, top, path, &error);
        if (!item || item == TopFolderOf(drive, top)) {
            std::cerr << "tarvik-cli: " << options.from.source << ": " << (item ? "use --all for the whole tree" : error)
                      << "\n";
            code = exitSomeFailed;
            continue;
        }
        items.push_back(item);
    }
    // Deleted data is read from consecutive clusters: its FAT entries are freed.
    const std::uint8_t fatMode = options.from.fatMode >= 0 ? static_cast<std::uint8_t>(options.from.fatMode)
                                 : options.deleted         ? kFatModeConsecutive
                                                           : drive.FatMode;
    interruptFlag();
    SaveProgress progress;
    // Without a terminal to ask on, folders are merged into and no file is replaced.
    drive.SaveItems(items, options.out, fatMode, options.deleted, &progress, options.overwrite == "all",
                    !messages.ask);
    progress.finish();
    const SaveReport& report = drive.LastSave;
    std::cerr << "tarvik-cli: " << report.FilesSaved << " file(s) and " << report.FoldersMade
              << " folder(s) saved into " << options.out;
    if (report.Failures) std::cerr << "; " << report.Failures << " item(s) could not be saved";
    std::cerr << "\n";
    if (report.Cancelled || interruptFlag().load()) return exitInterrupted;
    if (report.Failures > 0 || messages.problems > 0 || readFailures.failures > 0) code = exitSomeFailed;
    return code;
}

}  // namespace tarvik::cli
