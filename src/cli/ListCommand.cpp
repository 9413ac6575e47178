// tarvik-cli ls: a folder of a FAT drive as the browser's list shows it (name, size, date
// modified, cluster, condition, type; folders first), optionally with every folder below.
// Beside a deleted file's condition stands the share of its clusters that are still free
// (Recoverable.h), as --fat-mode reads them (consecutive clusters by default).
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExfatCommands.h"
#include "cli/FatSource.h"
#include "cli/Interrupt.h"
#include "cli/ItemRows.h"
#include "cli/Output.h"

#include "devices/MemoryViews.h"
#include "fat/DisplayName.h"
#include "fat/ListRow.h"
#include "fat/Recoverable.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

struct Lister {
    const ListOptions& options;
    TFATdrive& drive;
    TFatMode fileMode;  // how deleted files are read
    int folders = 0;
    VisitedFolders visited;  // each folder once, however many entries lead to it

    void list(TFATDirectory& folder, const std::string& prefix, bool deletedMode) {
        // Ctrl+C and SIGTERM end a listing of a large tree between two folders.
        if (interruptFlag().load()) return;
        MemoryList view;
        view.Deleted = deletedMode;
        drive.SetupColumns(view);
        folder.FillListView(view, deletedMode);
        ++folders;
        std::vector<TFATDirectory*> below;
        for (std::size_t i = 0; i < view.Count(); ++i) {
            ListItem& row = *view.Item(i);
            print(row, prefix);
            if (auto* sub = FatFolderOf(row.Data())) below.push_back(sub);
        }
        if (!options.recursive) return;
        for (TFATDirectory* sub : below)
            if (sub->Enter(visited)) list(*sub, prefix + DisplayName(*sub) + "/", deletedMode);
    }

    // The share of a deleted file's clusters that are free, read as save and cat read it.
    std::optional<std::uint8_t> recoverable(ListItem& row) {
        const auto* file = FatFileOf(row.Data());
        if (!file || (file->ItemFlags & kItemDeleted) == 0) return std::nullopt;
        return RecoverableShare(drive, *file, fileMode);
    }

    void print(ListItem& row, const std::string& prefix) {
        // The typed values of the row's item; the row's texts are for people.
        const auto values = row.Data() ? ListRowOf(*row.Data()) : std::nullopt;
        if (!values) return;
        if (options.json)
            PrintJsonLine(RowJson(*values, prefix, recoverable(row)));
        else
            std::cout << RowText(*values, prefix, recoverable(row)) << "\n";
    }
};

}  // namespace

int runList(const ListOptions& options, EngineContext& engine) {
    StderrMessages messages;
    messages.source = options.from.source;
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &messages);
    ReadFailureCounter readFailures(engine);
    interruptFlag();
    FatSource source(engine);
    if (!OpenCommandSource("ls", options.from, source, readFailures)) return source.openFailure;
    if (source.exfat) {
        const int code = ListExfat(options, source);
        return code == exitOk && (messages.problems > 0 || readFailures.failures > 0) ? exitSomeFailed : code;
    }
    std::string error;
    const auto located = SplitTreePath(options.path, DefaultTree(options.deleted, options.from.lost.run));
    const TopFolder top = located.top;
    const bool deletedView = DeletedView(top, options.deleted);
    if (const std::string notice = EmptyTreeNotice(top, options.from.lost.run); !notice.empty()) {
        std::cerr << "tarvik-cli ls: " << notice << "\n";
        return exitBadSource;
    }
    TItem* item = FindItemByPath(*source.drive, top, located.rest, deletedView, &error);
    auto* folder = FatFolderOf(item);
    int code = exitOk;
    if (!folder) {
        std::cerr << "tarvik-cli: " << options.from.source << ": "
                  << (item ? located.rest + " is a file, not a folder" : error) << "\n";
        code = exitSomeFailed;
    } else {
        const TFatMode fileMode = options.from.FatModeGiven().value_or(TFatMode::Consecutive());
        Lister lister{options, *source.drive, fileMode, 0, {}};
        // Printed paths start as the given one did, with its tree name or without, so that
        // save and cat take them with the same options.
        const std::string& path = options.path;
        const std::string prefix = path.empty() ? "" : path + (path.back() == '/' ? "" : "/");
        folder->Enter(lister.visited);
        if (!options.json && ::isatty(STDOUT_FILENO) == 1) std::cout << RowHeader() << "\n";
        lister.list(*folder, prefix, deletedView);
        if (messages.problems > 0 || readFailures.failures > 0) code = exitSomeFailed;
    }
    if (interruptFlag().load()) return exitInterrupted;
    if (ReportUnreadSectors("ls", source, options.from.source)) code = exitSomeFailed;
    return code;
}

Subcommand AddListCommand(CLI::App& app) {
    auto options = std::make_shared<ListOptions>();
    auto* command = AddCommand(app, "ls", "List a folder of a FAT drive as the browser does, folders first");
    AddFatSourceOptions(command, options->from, true);
    AddOption(command, "PATH", options->path, "Folder below Root (or Deleted, Lost), like Docs/Old");
    AddFlag(command, "--deleted", options->deleted,
            "The Deleted tree: deleted items and all folders; with --lost, those of the lost folders");
    AddLostSearchOptions(command, options->from.lost, true);
    AddFlag(command, "-r,--recursive", options->recursive, "Every folder below as well");
    AddJsonFlag(command, options->json, "One JSON object per line (times ISO 8601 wall-clock, no zone)");
    return {command, [options](EngineContext& engine) { return runList(*options, engine); }};
}

}  // namespace tarvik::cli
