// tarvik-cli ls: a folder of a FAT drive as the browser's list shows it (name, size, date
// modified, cluster, condition, type; folders first), optionally with every folder below.
#include "cli/Commands.h"
#include "cli/FatSource.h"

#include "devices/MemoryViews.h"
#include "fat/DisplayName.h"
#include "fat/ListRow.h"
#include "ports/CurrentDialogs.h"
#include "ports/ScopedPort.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

struct Lister {
    const ListOptions& options;
    TFATdrive& drive;
    int folders = 0;
    VisitedFolders visited;  // each folder once, however many entries lead to it

    void list(TFATDirectory& folder, const std::string& prefix, bool deletedMode) {
        MemoryList view;
        view.Deleted = deletedMode;
        drive.SetupColumns(view);
        folder.FillListView(view, deletedMode);
        ++folders;
        std::vector<TFATDirectory*> below;
        for (std::size_t i = 0; i < view.Count(); ++i) {
            ListItem& row = *view.Item(i);
            print(row, prefix);
            if (auto* sub = dynamic_cast<TFATDirectory*>(row.Data())) below.push_back(sub);
        }
        if (!options.recursive) return;
        for (TFATDirectory* sub : below)
            if (sub->Enter(visited)) list(*sub, prefix + DisplayName(sub->Name) + "/", deletedMode);
    }

    void print(ListItem& row, const std::string& prefix) {
        const bool isFolder = dynamic_cast<TCustomDirectory*>(row.Data()) != nullptr;
        if (options.json) {
            // The typed values of the row's item; the row's texts are for people.
            const auto values = row.Data() ? ListRowOf(*row.Data()) : std::nullopt;
            if (!values) return;
            const nlohmann::json line = {
                {"path", prefix + values->Name},
                {"name", values->Name},
                {"kind", values->Folder ? "folder" : "file"},
                {"size", values->Size},
                {"modified", IsoDateTime(values->Time, values->Date)},
                {"cluster", values->Cluster},
                {"condition", values->Condition},
                {"type", values->Type},
                {"deleted", values->Deleted},
            };
            std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            return;
        }
        char columns[128];
        std::snprintf(columns, sizeof columns, "%10s  %-16s  %9s  %-4s  ", row.SubItem(0).c_str(),
                      row.SubItem(1).c_str(), row.SubItem(2).c_str(), row.SubItem(3).c_str());
        std::cout << columns << prefix << row.Caption() << (isFolder ? "/" : "") << "  [" << row.SubItem(4) << "]\n";
    }
};

}  // namespace

int runList(const ListOptions& options) {
    StderrMessages messages;
    messages.source = options.from.source;
    const ScopedUserDialogs installedDialogs(&messages);
    ReadFailureCounter readFailures;
    FatSource source;
    if (!OpenCommandSource(options.from, source, readFailures)) return exitBadSource;
    std::string error;
    const TopFolder top = options.deleted ? TopFolder::Deleted : options.lost ? TopFolder::Lost : TopFolder::Root;
    TItem* item = FindItemByPath(*source.drive, top, options.path, &error);
    auto* folder = dynamic_cast<TFATDirectory*>(item);
    int code = exitOk;
    if (!folder) {
        std::cerr << "tarvik-cli: " << options.from.source << ": "
                  << (item ? options.path + " is a file, not a folder" : error) << "\n";
        code = exitSomeFailed;
    } else {
        Lister lister{options, *source.drive, 0, {}};
        const std::string prefix = options.path.empty() ? "" : options.path + (options.path.back() == '/' ? "" : "/");
        folder->Enter(lister.visited);
        lister.list(*folder, prefix, options.deleted);
        if (messages.problems > 0 || readFailures.failures > 0) code = exitSomeFailed;
    }
    return code;
}

}  // namespace tarvik::cli
