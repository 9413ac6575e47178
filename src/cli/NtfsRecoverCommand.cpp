// tarvik-cli ntfs-recover: the deleted files of an NTFS volume (all, or those at the given
// record positions) written into a folder as the NTFS window's recovery writes them.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/NtfsScanRunner.h"
#include "cli/SourceCheck.h"
#include "cli/TerminalProgress.h"
#include "cli/WriteReport.h"

#include "ntfs/RecoveryLoop.h"
#include "platform/ExaminedSources.h"
#include "ports/EngineContext.h"

#include <filesystem>
#include <iostream>
#include <algorithm>
#include <set>

namespace tarvik::cli {

namespace {

class CommandHost : public ntfs::RecoveryHost {
public:
    CommandHost(std::vector<ntfs::RecoveryItem> items, const NtfsRecoverOptions& options, std::uint32_t checked,
                ReplaceDecision& replace)
        : items_(std::move(items)), options_(options), replace_(replace) {
        progress_.Maximum = checked;
        progress_.Interval = 100;
        progress_.Setup({.Caption = "Recovering", .Line1 = "Recovering deleted files", .Bar = ProgressBar::WithTimeLeft});
        progress_.Show();
    }
    std::size_t ItemCount() override { return items_.size(); }
    std::optional<ntfs::RecoveryItem> Item(std::size_t index) override {
        if (index >= items_.size()) return std::nullopt;
        return items_[index];
    }
    bool UseOwnNames() override { return !options_.asIndex; }
    std::string SaveFolder() override { return options_.out; }
    bool MayReplace(const std::string& path) override {
        // The bar would run through the question: it is drawn again after the answer.
        if (replace_.asks() && !replace_.replacesAll()) progress_.Hide();
        const bool yes = replace_.mayReplace(path);
        progress_.Show();
        return yes;
    }
    bool KeepTimes() override { return options_.keepTimes; }
    bool KeepFolders() override { return options_.keepFolders; }
    void Step() override { progress_.StepIt(); }
    void Summary(const ntfs::RecoverySummary&) override {
        progress_.Hide();
        progress_.finish();
    }

private:
    std::vector<ntfs::RecoveryItem> items_;
    const NtfsRecoverOptions& options_;
    ReplaceDecision& replace_;
    TerminalProgress progress_;
};

}  // namespace

int runNtfsRecover(const NtfsRecoverOptions& options, EngineContext& engine) {
    const std::string command = "ntfs-recover";
    const auto overwrite = ParseOverwrite(options.overwrite);
    if (!overwrite) {
        std::cerr << "tarvik-cli " << command << ": --overwrite must be ask, all or never\n";
        return exitBadSource;
    }
    std::set<std::uint64_t> wanted;
    for (const auto& text : options.only) {
        const auto position = ntfs::ParsePositionCaption(text);
        if (!position) {
            std::cerr << "tarvik-cli " << command << ": --only " << text
                      << ": not a record position (\"0x\" and hexadecimal digits, as ntfs-scan prints it)\n";
            return exitBadSource;
        }
        wanted.insert(*position);
    }
    int searchExit = exitOk;
    auto source = OpenNtfsVolume(engine, command, options.source, options.drive, options.findDrives, &searchExit);
    if (!source) return searchExit == exitInterrupted ? exitInterrupted : exitBadSource;
    // Checked before the folder is made: even making it would write onto the examined disk.
    if (const auto refusal = platform::RefusalForTargetFolder(options.out)) {
        std::cerr << "tarvik-cli " << command << ": " << *refusal << "\n";
        return exitBadSource;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.out, ec);
    if (!std::filesystem::is_directory(options.out)) {
        std::cerr << "tarvik-cli " << command << ": cannot use " << options.out << " as the output folder"
                  << (ec ? ": " + ec.message() : std::string()) << "\n";
        return exitBadSource;
    }
    const auto run = scanForDeletedFiles(*source, interruptFlag());
    if (const int code = reportScanEnd(command, options.source, run); code != exitOk) return code;
    const bool incomplete = warnIncompleteScan(command, options.source, run);

    // Every found file is an item, as in the window's list, so "File_" numbers match the
    // order of ntfs-scan; --only checks the items at those positions: a file's named
    // streams share its record, and come with it.
    std::vector<ntfs::RecoveryItem> items;
    std::uint32_t checked = 0;
    const bool everyFile = wanted.empty();
    std::set<std::uint64_t> matched;
    for (const auto& file : run.files) {
        const bool take = everyFile || wanted.count(file.position) > 0;
        if (take && !everyFile) matched.insert(file.position);
        checked += take;
        items.push_back({take, ntfs::PositionCaption(file.position), file.name, file.position,
                         options.keepFolders ? run.result.folders.PathOf(file.parent) : std::vector<std::string>{},
                         file.stream});
    }
    for (const auto position : matched) wanted.erase(position);

    ReplaceDecision replace(*overwrite);
    CommandHost host(std::move(items), options, checked, replace);
    const auto summary = ntfs::RunRecovery(*source, run.geometry, host, interruptFlag());
    if (!summary.refused.empty()) {
        std::cerr << "tarvik-cli " << command << ": " << summary.refused << "\n";
        return exitBadSource;
    }
    // In the scan's order, whatever became of each item.
    std::vector<std::pair<WriteReport::Outcome, const ntfs::RecoveryOutcome*>> done;
    for (const auto& item : summary.writtenItems) done.emplace_back(WriteReport::Outcome::Written, &item);
    for (const auto& item : summary.skipped) done.emplace_back(WriteReport::Outcome::Skipped, &item);
    for (const auto& item : summary.failures) done.emplace_back(WriteReport::Outcome::Failed, &item);
    std::stable_sort(done.begin(), done.end(), [](const auto& a, const auto& b) { return a.second->index < b.second->index; });
    WriteReport report(command, options.out, options.json);
    for (const auto& [outcome, item] : done) {
        const auto& file = run.files.at(item->index);
        const std::string path = item->path.empty() ? item->name : PathBelow(options.out, item->path);
        report.add({outcome, path, item->name, false, file.size, file.position,
                    item->reason.empty() ? item->reason : item->caption + ": " + item->reason, ""});
    }
    // Positions of --only where the scan found no deleted file.
    for (const auto position : wanted)
        report.add({WriteReport::Outcome::Failed, ntfs::PositionCaption(position), "", false, std::nullopt, position,
                    "no deleted file was found at this position", ""});
    report.finish(summary.stopped);
    if (summary.stopped) {
        std::cerr << "tarvik-cli " << command << ": interrupted\n";
        return exitInterrupted;
    }
    return report.skipped() == 0 && report.failed() == 0 && !incomplete && searchExit == exitOk ? exitOk
                                                                                                 : exitSomeFailed;
}

Subcommand AddNtfsRecoverCommand(CLI::App& app) {
    auto options = std::make_shared<NtfsRecoverOptions>();
    auto* command = AddCommand(
        app, "ntfs-recover", "Write the deleted files of an NTFS volume into a folder (named streams as FILE_STREAM)");
    AddSourceOption(command, options->source, kNtfsSourceText);
    AddDriveOption(command, options->drive, "The Nth NTFS volume of a partitioned source, from 0 (default 0)");
    Required(AddOption(command, "--out", options->out, "Folder to write into (made when missing)"));
    AddOverwriteOption(command, options->overwrite);
    AddJsonFlag(command, options->json, "One JSON object per file written, skipped or failed, then a summary object");
    AddFlag(command, "--as-index", options->asIndex, "Name the files File_N (N: the file's place in the scan)");
    AddOption(command, "--only", options->only,
              "Only the files at these record positions (0x...), each with its named streams");
    AddKeepTimesFlags(command, options->keepTimes,
                      "Give the files their original modified and access times (the default)",
                      "Give the files the time of writing (wins over --keep-times)");
    AddFlag(command, "--keep-folders", options->keepFolders,
            "Write each file into its folder's path below --out, as ntfs-scan --json shows it");
    AddFindNtfsVolumesOptions(command, options->findDrives);
    return {command, [options](EngineContext& engine) { return runNtfsRecover(*options, engine); }};
}

}  // namespace tarvik::cli
