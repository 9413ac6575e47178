// tarvik-cli save: files and folder trees of a FAT drive into a folder, through the same
// save run as the browser's "Save to..." (questions, free-space test, progress, Cancel).
// Deleted items are read from consecutive clusters unless --fat-mode says otherwise.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExfatCommands.h"
#include "cli/FatSource.h"
#include "cli/Interrupt.h"
#include "cli/TerminalProgress.h"
#include "cli/WriteReport.h"

#include "platform/ExaminedSources.h"
#include "platform/TargetPaths.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include <filesystem>
#include <iostream>

namespace tarvik::cli {

namespace {

// Replace questions: asked on the terminal with --overwrite ask, otherwise answered No.
class SaveMessages : public StderrMessages {
public:
    bool ask = false;
    Answer AskYesNoAll(const std::string& caption, const std::string& text) override {
        if (!ask) return Answer::No;
        switch (cli::AskYesNoAll(caption, text)) {
        case 'y': return Answer::Yes;
        case 'a': return Answer::All;
        default: return Answer::No;
        }
    }
};

WriteReport::Outcome outcomeOf(SaveOutcome::Kind kind) {
    switch (kind) {
    case SaveOutcome::Kind::Written: return WriteReport::Outcome::Written;
    case SaveOutcome::Kind::Skipped: return WriteReport::Outcome::Skipped;
    case SaveOutcome::Kind::Failed: break;
    }
    return WriteReport::Outcome::Failed;
}

// The save reads what it was asked to; that the clusters are partly another file's is said
// beside it, with the way that skips them.
std::string partlyInUseWarning(const SaveOutcome& outcome) {
    if (!outcome.freeShare) return {};
    return "only " + std::to_string(*outcome.freeShare) +
           "% of its clusters are free, the others now belong to other files, so part of what was written may be "
           "theirs; --fat-mode free reads only the free clusters";
}

}  // namespace

int runSave(const SaveOptions& options, EngineContext& engine) {
    SaveMessages messages;
    messages.source = options.from.source;
    const auto overwrite = ParseOverwrite(options.overwrite);
    if (!overwrite) {
        std::cerr << "tarvik-cli save: --overwrite must be ask, all or never\n";
        return exitBadSource;
    }
    if (options.paths.empty() && !options.all) {
        std::cerr << "tarvik-cli save: name the items to save, or --all\n";
        return exitBadSource;
    }
    const ReplaceDecision replace(*overwrite);
    messages.ask = replace.asks();
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &messages);
    ReadFailureCounter readFailures(engine);
    FatSource source(engine);
    if (!OpenCommandSource("save", options.from, source, readFailures)) return source.openFailure;
    std::string error;
    // Checked before the folder is made: even making it would write onto the examined disk.
    if (const auto refusal = platform::RefusalForTargetFolder(options.out)) {
        std::cerr << "tarvik-cli save: " << *refusal << "\n";
        return exitBadSource;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.out, ec);
    if (platform::pathKindOf(options.out) != platform::PathKind::Directory) {
        // The reason the folder could not be made, or that a file stands where it would be.
        std::cerr << "tarvik-cli save: " << options.out << ": cannot save there: "
                  << (platform::pathKindOf(options.out) != platform::PathKind::Missing || !ec
                          ? std::string("not a folder")
                          : "cannot make the folder (" + ec.message() + ")")
                  << "\n";
        return exitBadSource;
    }
    WriteReport report("save", options.out, options.json);
    const auto refuse = [&](const std::string& path, const std::string& reason) {
        report.add({WriteReport::Outcome::Failed, path, path.substr(path.rfind('/') + 1), false, std::nullopt,
                    std::nullopt, reason, ""});
    };
    // Each path is looked up in the tree it names, or else in the one the options choose,
    // whatever the other paths name. Items of one tree in a row are saved in one run, as the
    // browser saves a selection, read the way that tree is read.
    struct Run {
        TopFolder top;
        std::vector<TItem*> items;
    };
    std::vector<Run> runs;
    const TopFolder chosen = DefaultTree(options.deleted, options.from.lost.run);
    const auto addToRun = [&runs](TopFolder top, TItem* item) {
        if (runs.empty() || runs.back().top != top) runs.push_back({top, {}});
        runs.back().items.push_back(item);
    };
    if (options.all && source.exfat) {
        if (auto* folder = ExfatFolderOf(FindExfatItem(*source.exfat, chosen, "", false, &error))) {
            if (!folder->Children) folder->ReadChildren(DeletedView(chosen, options.deleted), true);
            for (const auto& child : *folder->Children) addToRun(chosen, child.get());
        } else {
            refuse(chosen == TopFolder::Lost ? "Lost" : "Searched", error);
        }
    } else if (options.all) {
        TFATDirectory* folder = TopFolderOf(*source.drive, chosen);
        if (!folder->Children) folder->ReadChildren(DeletedView(chosen, options.deleted), true);
        if (folder->Children)
            for (const auto& child : *folder->Children) addToRun(chosen, child.get());
    }
    for (const std::string& path : options.paths) {
        const auto located = SplitTreePath(path, chosen);
        if (const std::string notice = EmptyTreeNotice(located.top, options.from.lost.run); !notice.empty()) {
            refuse(path, notice);
            continue;
        }
        const bool deletedView = DeletedView(located.top, options.deleted);
        TItem* item = source.exfat ? FindExfatItem(*source.exfat, located.top, located.rest, deletedView, &error)
                                   : FindItemByPath(*source.drive, located.top, located.rest, deletedView, &error);
        if (!item || located.rest.find_first_not_of('/') == std::string::npos) {
            refuse(path, item ? "use --all for the whole tree" : error);
            continue;
        }
        addToRun(located.top, item);
    }
    interruptFlag();
    bool cancelled = false;
    bool failures = false;
    // Each file and folder a save wrote, skipped or failed becomes a line of the report.
    const auto takeOutcomes = [&](const SaveReport& saved) {
        for (const SaveOutcome& outcome : saved.Outcomes) {
            const std::string path = PathBelow(options.out, outcome.path);
            const auto slash = path.rfind('/');
            report.add({outcomeOf(outcome.kind), path, slash == std::string::npos ? path : path.substr(slash + 1),
                        outcome.folder, outcome.folder ? std::nullopt : std::optional<std::uint64_t>(outcome.size),
                        std::nullopt, outcome.reason, partlyInUseWarning(outcome)});
        }
        cancelled = saved.Cancelled;
        failures = failures || saved.Failures > 0 || saved.Skipped > 0;
    };
    for (const Run& run : runs) {
        if (cancelled || interruptFlag().load()) break;
        const bool deleted = DeletedView(run.top, options.deleted);
        if (source.exfat) {
            CancellableProgress progress;
            const auto way = ExfatReadWay(options.from);
            source.exfat->SaveItems(run.items, options.out, way, deleted, &progress, replace.replacesAll());
            progress.finish();
            takeOutcomes(source.exfat->LastSave);
            continue;
        }
        TFATdrive& drive = *source.drive;
        // Deleted data is read from consecutive clusters: its FAT entries are freed.
        const TFatMode fatMode = options.from.FatModeGiven().value_or(deleted ? TFatMode::Consecutive() : drive.FatMode);
        // Ctrl+C cancels the run as the Cancel button does: the file being written is removed.
        CancellableProgress progress;
        // Without a terminal to ask on, folders are merged into and no file is replaced.
        drive.SaveItems(run.items, options.out, fatMode, &progress,
                        {.DeletedMode = deleted,
                         .ReplaceFiles = replace.replacesAll(),
                         .AllFolders = !messages.ask,
                         .KeepTimes = options.keepTimes});
        progress.finish();
        takeOutcomes(drive.LastSave);
    }
    const bool interrupted = cancelled || interruptFlag().load();
    report.finish(interrupted);
    if (interrupted) return exitInterrupted;
    int code = exitOk;
    if (failures || report.failed() > 0 || report.warned() > 0 || messages.problems > 0 || readFailures.failures > 0)
        code = exitSomeFailed;
    if (ReportUnreadSectors("save", source, options.from.source)) code = exitSomeFailed;
    return code;
}

Subcommand AddSaveCommand(CLI::App& app) {
    auto options = std::make_shared<SaveOptions>();
    auto* command = AddCommand(app, "save", "Save files and folder trees of a FAT drive into a folder");
    AddFatSourceOptions(command, options->from, true);
    AddOption(command, "PATH", options->paths, "Files or folders below Root (or Deleted, Lost), like Docs/Old");
    AddFlag(command, "--deleted", options->deleted,
            "Paths are below the Deleted tree; with --lost, the deleted items of the lost folders");
    AddLostSearchOptions(command, options->from.lost, true);
    AddFlag(command, "--all", options->all, "The whole Root (or Deleted, Lost) tree");
    Required(AddOption(command, "--out", options->out, "Folder to save into (made when missing)"));
    AddOverwriteOption(command, options->overwrite);
    AddJsonFlag(command, options->json, "One JSON object per item written, skipped or failed, then a summary object");
    AddKeepTimesFlags(command, options->keepTimes,
                      "Give files and the folders made the modified time and access date of their entries, read as "
                      "local time (the default)",
                      "Give them the time of writing (wins over --keep-times)");
    return {command, [options](EngineContext& engine) { return runSave(*options, engine); }};
}

}  // namespace tarvik::cli
