// tarvik-cli lost: the lost-data search over the whole volume or --clusters, then what the
// Lost folder holds, as ls lists it, with how each item was found: "folder" (a cluster that
// starts with "." and ".."), "root" (a cluster or root-area sector of entries with one
// volume label) or "file" (the start of a file of a known type).
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FatSource.h"
#include "cli/ItemRows.h"
#include "cli/Output.h"

#include "devices/MemoryViews.h"
#include "fat/ListRow.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

std::string foundAs(const TItem& item) {
    if (const auto* folder = FatFolderOf(&item)) return folder->LostRoot ? "root" : "folder";
    return "file";
}

}  // namespace

int runLost(const LostOptions& options, EngineContext& engine) {
    StderrMessages messages;
    messages.source = options.from.source;
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &messages);
    ReadFailureCounter readFailures(engine);
    FatSource source(engine);
    FatSourceOptions from = options.from;
    from.lost.run = true;
    if (!OpenCommandSource("lost", from, source, readFailures)) return source.openFailure;
    TFATdrive& drive = *source.drive;
    auto* lost = FatFolderOf(drive.LostFolder.get());
    MemoryList view;
    drive.SetupColumns(view);
    if (lost) lost->FillListView(view, false);
    if (!options.json && ::isatty(STDOUT_FILENO) == 1) std::cout << "FOUND   " << RowHeader() << "\n";
    for (std::size_t i = 0; i < view.Count(); ++i) {
        const TItem* item = view.Item(i)->Data();
        const auto values = item ? ListRowOf(*item) : std::nullopt;
        if (!values) continue;
        if (options.json) {
            auto row = RowJson(*values, "");
            row["found_as"] = foundAs(*item);
            PrintJsonLine(row);
        } else {
            char kind[16];
            std::snprintf(kind, sizeof kind, "%-6s  ", foundAs(*item).c_str());
            std::cout << kind << RowText(*values, "") << "\n";
        }
    }
    const bool unread = ReportUnreadSectors("lost", source, options.from.source);
    return unread || messages.problems > 0 || readFailures.failures > 0 ? exitSomeFailed : exitOk;
}

Subcommand AddLostCommand(CLI::App& app) {
    auto options = std::make_shared<LostOptions>();
    auto* command =
        AddCommand(app, "lost",
                   "Search a FAT drive for lost data (folders and files that no directory names any more, after a "
                   "quick format or a crash) and list what the Lost folder then holds");
    AddFatSourceOptions(command, options->from, true);
    AddLostSearchOptions(command, options->from.lost, false);
    AddJsonFlag(command, options->json,
                "One JSON object per line: the keys of ls --json and found_as (folder, root or file)");
    return {command, [options](EngineContext& engine) { return runLost(*options, engine); }};
}

}  // namespace tarvik::cli
