// tarvik-cli find: the browser's find walk (Deleted, Lost, then Root) with a name mask, its
// hits one per line.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FatSource.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"

#include "fat/DisplayName.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"
#include "ports/FindDialog.h"

#include <iostream>

namespace tarvik::cli {

namespace {

// Stands in as the find dialog for the drive's own find walk, so that no window is shown: Execute
// answers true at once, the mask comes from the command line, scanning notices are dropped and
// each hit is printed as it arrives.
class PrintingFind : public FindDialog {
public:
    std::string mask;
    bool json = false;
    // Counts every hit, printed or not yet flushed, for the summary line on standard error.
    int hits = 0;

    bool Execute() override { return true; }
    std::string Mask() const override { return mask; }
    void SetScanning(const std::string&) override {}
    void AddHit(const FindHit& hit) override {
        ++hits;
        // A hit with no item is treated as a file: it gets a "/Name" suffix, size 0 and deleted
        // false.
        const bool folder = hit.Item && hit.Item->IsFolder();
        // The path of a file names its folder; a folder's path ends in itself.
        const std::string path = folder ? hit.Path : hit.Path + "/" + hit.Name;
        if (json) {
            const TCustomFile* file = hit.Item ? hit.Item->AsFile() : nullptr;
            const std::uint32_t size = file ? file->Size : 0;
            const bool deleted = hit.Item && (hit.Item->ItemFlags & kItemDeleted) != 0;
            PrintJsonLine({{"path", path},
                           {"name", hit.Name},
                           {"kind", folder ? "folder" : "file"},
                           {"size", size},
                           {"extension", folder ? std::string() : ExtensionOf(hit.Name)},
                           {"type_name", TypeNameOf(hit.Name, folder)},
                           {"deleted", deleted}});
        } else {
            std::cout << PrintableText(path) << (folder ? "/" : "") << "\n";
        }
    }
    // Reading the Ctrl+C flag lets an interrupt end the walk early; the hits printed before it
    // stay on standard output.
    bool Cancelled() const override { return interruptFlag().load(); }
    void Hide() override {}
};

}  // namespace

// The dialogs and the read-failure counter are installed before the source is opened, so messages
// of the open already carry SOURCE and its failed reads are counted.
int runFind(const FindOptions& options, EngineContext& engine) {
    StderrMessages messages;
    messages.source = options.from.source;
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &messages);
    ReadFailureCounter readFailures(engine);
    FatSource source(engine);
    if (!OpenCommandSource("find", options.from, source, readFailures)) return source.openFailure;
    std::string error;
    PrintingFind dialog;
    dialog.mask = NormaliseFindMask(options.mask);
    dialog.json = options.json;
    const ScopedPort<FindDialog> installedFindDialog(engine.Find, &dialog);
    interruptFlag();
    // Only a FAT drive gets the notice that the Lost tree was not searched without --lost.
    if (!options.from.lost.run && !source.exfat)
        std::cerr << "tarvik-cli find: " << EmptyTreeNotice(TopFolder::Lost, false) << "; Deleted and Root are searched\n";
    if (source.exfat)
        source.exfat->Find();
    else
        source.drive->Find();
    std::cerr << "tarvik-cli find: " << dialog.hits << " hit(s) for " << dialog.mask << "\n";
    // An interrupted walk returns 130 before the unread-sector report, so no report follows a
    // cut-short search.
    if (interruptFlag().load()) return exitInterrupted;
    const bool unread = ReportUnreadSectors("find", source, options.from.source);
    // Finding no hits still ends with exit code 0; exit code 1 comes only from unread sectors,
    // shown problems or failed reads.
    return unread || messages.problems > 0 || readFailures.failures > 0 ? exitSomeFailed : exitOk;
}

Subcommand AddFindCommand(CLI::App& app) {
    // The options sit in a shared pointer that the returned lambda holds, so the values parsed
    // into them still exist when the command later runs.
    auto options = std::make_shared<FindOptions>();
    auto* command =
        AddCommand(app, "find", "Find files and folders by name mask in the Deleted, Lost and Root folders");
    AddFatSourceOptions(command, options->from, false);
    Required(AddOption(command, "MASK", options->mask,
                       "Name mask with ? and *; a mask without '.' matches anywhere in the name"));
    AddJsonFlag(command, options->json);
    AddLostSearchOptions(command, options->from.lost, true);
    return {command, [options](EngineContext& engine) { return runFind(*options, engine); }};
}

}  // namespace tarvik::cli
