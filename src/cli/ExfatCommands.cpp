/*
 * Gives the exFAT side of the FAT commands: looking up an item by path, listing a folder, and
 * printing a file's bytes. FindExfatItem walks the path from the Root or Deleted folder and reads
 * each folder's children only when they are first needed. ListExfat finds a folder that way and
 * hands it to ExfatLister, which prints folders before files and goes into subfolders when the
 * listing is recursive. CatExfat finds a file, works out its stream place and route once, and
 * passes the bytes to emit in chunks. ExfatReadWay turns --fat-mode into the drive's read way,
 * which decides both the recoverable percentage and how cat reads.
 */
#include "cli/ExfatCommands.h"

#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "exfat/ExfatItems.h"

#include <cstdio>
#include <set>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

// Each ReadStream call reads at most 1 MiB; a file of 3.5 MiB takes four calls, the last one for
// 0.5 MiB.
constexpr std::size_t kChunk = 1 << 20;

// Holds the options and the drive by reference; shown counts every row printed during the listing.
struct ExfatLister {
    const ListOptions& options;
    TExfatDrive& drive;
    int shown = 0;
    std::set<std::uint32_t> entered;  // each folder once, however many entries lead to it

    void list(TExfatDirectory& folder, const std::string& prefix, bool deletedView) {
        // Checked once per folder, so an interrupt stops the recursion at the next folder, not in
        // the middle of a row.
        if (interruptFlag().load()) return;
        // Children are read on the first visit only; if the read gives none, the folder prints
        // nothing and is not entered.
        if (!folder.Children) folder.ReadChildren(deletedView, true);
        if (!folder.Children) return;
        // Folders first, then files, each in the order of the directory.
        std::vector<TItem*> rows;
        for (const auto& c : *folder.Children)
            if (ExfatFolderOf(c.get())) rows.push_back(c.get());
        for (const auto& c : *folder.Children)
            if (ExfatFileOf(c.get())) rows.push_back(c.get());
        for (TItem* row : rows) print(*row, prefix);
        if (!options.recursive) return;
        // Subfolders are entered only after every row of this folder is printed. A second entry
        // that points to a FirstCluster already in entered is skipped, which also stops loops made
        // by damaged entries.
        for (TItem* row : rows)
            if (auto* sub = ExfatFolderOf(row); sub && entered.insert(sub->FirstCluster).second)
                list(*sub, prefix + sub->Name + "/", deletedView);
    }

    void print(TItem& item, const std::string& prefix) {
        const auto* fields = ExfatFieldsOf(&item);
        // Items without exFAT fields are neither printed nor counted in shown.
        if (!fields) return;
        ++shown;
        const bool folder = item.IsFolder();
        const bool deleted = (item.ItemFlags & kItemDeleted) != 0;
        const ExfatRowTexts texts = RowTextsOf(item);
        std::optional<std::uint8_t> recoverable;
        // Only deleted files get a percentage: FreeShare of the route that the chosen read way
        // gives for the file. Live files and folders keep it empty, which shows as null in JSON
        // and a blank column in the table.
        if (!folder && deleted) {
            const auto* file = ExfatFileOf(&item);
            recoverable = drive.FreeShare(drive.RouteOf(file->Place(ExfatReadWay(options.from))));
        }
        const std::string& name = item.Name;
        if (options.json) {
            PrintJsonLine({{"path", prefix + name},
                           {"name", name},
                           {"kind", folder ? "folder" : "file"},
                           {"size", folder ? 0 : fields->DataLength},
                           {"modified", StringOrNull(fields->Modified.iso())},
                           {"cluster", fields->FirstCluster},
                           {"condition", StringOrNull(texts.condition)},
                           {"extension", folder ? std::string() : ExtensionOf(name)},
                           {"type_name", texts.type},
                           {"deleted", deleted},
                           {"recoverable", recoverable ? nlohmann::ordered_json(*recoverable) : nlohmann::ordered_json(nullptr)}});
            return;
        }
        const std::string percent = recoverable ? std::to_string(*recoverable) + "%" : "";
        const std::string date = fields->Modified.text();
        char columns[200];
        std::snprintf(columns, sizeof columns, "%10s  %-29s  %9u  %-4s %4s  ", texts.size.c_str(),
                      date.empty() ? "-" : date.c_str(), fields->FirstCluster, texts.condition.c_str(), percent.c_str());
        std::cout << columns << PrintableText(prefix + name) << (folder ? "/" : "") << "  [" << PrintableText(texts.type)
                  << "]\n";
    }
};

}  // namespace

// When --fat-mode was not given, the drive reads by each file's state; otherwise the mode maps to
// one of its read ways.
TExfatDrive::ReadWay ExfatReadWay(const FatSourceOptions& from) {
    const std::optional<TFatMode> mode = from.FatModeGiven();
    return mode ? TExfatDrive::ReadWayOf(*mode) : TExfatDrive::ReadWay::ByState;
}

TItem* FindExfatItem(TExfatDrive& drive, TopFolder top, const std::string& path, bool deletedView, std::string* error) {
    if (top != TopFolder::Root && top != TopFolder::Deleted) {
        if (error) *error = "an exFAT volume has only the Root and Deleted trees";
        return nullptr;
    }
    auto* folder = ExfatFolderOf(top == TopFolder::Root ? drive.RootFolder.get() : drive.DeletedFolder.get());
    // A missing top folder returns null and leaves *error unchanged.
    if (!folder) return nullptr;
    TItem* item = folder;
    std::string walked;
    for (const std::string& part : PathParts(path)) {
        auto* dir = ExfatFolderOf(item);
        if (!dir) {
            if (error) *error = walked + " is a file, not a folder";
            return nullptr;
        }
        if (!dir->Children) dir->ReadChildren(deletedView, true);
        TItem* found = nullptr;
        // The same name exactly first: two deleted files may differ only in letter case.
        for (const auto& c : *dir->Children)
            if (c->Name == part) found = c.get();
        // A case-folded match through the volume's up-case table is tried only when no name
        // matches exactly; the first such child wins.
        if (!found)
            for (const auto& c : *dir->Children)
                if (!found && drive.Upcase.sameName(c->Name, part)) found = c.get();
        walked += (walked.empty() ? "" : "/") + part;
        if (!found) {
            if (error) *error = walked + ": no such file or folder";
            return nullptr;
        }
        item = found;
    }
    return item;
}

int ListExfat(const ListOptions& options, FatSource& source) {
    // A leading tree name such as "Deleted/" chooses the top folder; without one, --deleted
    // decides.
    const auto located = SplitTreePath(options.path, DefaultTree(options.deleted, false));
    const bool deletedView = DeletedView(located.top, options.deleted);
    std::string error;
    TItem* item = FindExfatItem(*source.exfat, located.top, located.rest, deletedView, &error);
    auto* folder = ExfatFolderOf(item);
    if (!folder) {
        std::cerr << "tarvik-cli: " << options.from.source << ": "
                  << (item ? located.rest + " is a file, not a folder" : error) << "\n";
        return exitSomeFailed;
    }
    // The lister starts with no rows shown and no folders entered.
    ExfatLister lister{options, *source.exfat, 0, {}};
    if (!options.json && ::isatty(STDOUT_FILENO) == 1) {
        char header[160];
        std::snprintf(header, sizeof header, "%10s  %-29s  %9s  %-9s  %s", "SIZE", "MODIFIED", "CLUSTER", "CONDITION",
                      "NAME  [TYPE]");
        std::cout << header << "\n";
    }
    const std::string& path = options.path;
    // The prefix ends in exactly one slash: "docs" and "docs/" both give "docs/", and an empty
    // path gives no prefix.
    const std::string prefix = path.empty() ? "" : path + (path.back() == '/' ? "" : "/");
    lister.list(*folder, prefix, deletedView);
    // The listing returns early when interrupted, so the flag is checked again here to choose the
    // exit code.
    return interruptFlag().load() ? exitInterrupted : exitOk;
}

int CatExfat(const CatOptions& options, FatSource& source, const CatEmit& emit) {
    const auto located = SplitTreePath(options.path, DefaultTree(options.deleted, false));
    std::string error;
    TItem* item = FindExfatItem(*source.exfat, located.top, located.rest, DeletedView(located.top, options.deleted), &error);
    auto* file = ExfatFileOf(item);
    if (!file) {
        std::cerr << "tarvik-cli: " << options.from.source << ": " << (item ? options.path + " is not a file" : error)
                  << "\n";
        return exitSomeFailed;
    }
    TExfatDrive& drive = *source.exfat;
    // The place and the route are worked out once, before the loop, and then used for every chunk.
    const exfat::StreamPlace place = file->Place(ExfatReadWay(options.from));
    const exfat::StreamRoute route = drive.RouteOf(place);
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t done = 0;
    while (done < file->DataLength) {
        if (interruptFlag().load()) return exitInterrupted;
        // The last chunk is cut down to what is left: 3670016 bytes read 1 MiB at a time leave
        // 524288 for the last call.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file->DataLength - done));
        const std::uint64_t got = drive.ReadStream(place, route, done, std::span(buffer).first(want));
        if (!emit(done, std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)))) return exitSomeFailed;
        done += got;
        // A short read ends the command after the bytes that were read have been passed on; the
        // message names the byte reached and the route's cut text, if there is one.
        if (got < want) {
            // Flushes stdout first, so file data already emitted comes before the error message.
            std::fflush(stdout);
            std::cerr << "tarvik-cli: " << options.from.source << ": " << options.path << ": could not read past byte "
                      << done << " of " << file->DataLength << (route.cut.empty() ? "" : ": " + route.cut) << "\n";
            return exitSomeFailed;
        }
    }
    std::fflush(stdout);
    return exitOk;
}

}  // namespace tarvik::cli
