// tarvik-cli: the recovery engine without a window. This file alone parses arguments.
#include "cli/CliReadErrorPrompt.h"
#include "cli/Commands.h"
#include "cli/NearestName.h"
#include "fat/FatMode.h"
#include "ports/ScopedPort.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

namespace {

// A count from 0: CLI11's own non-negative check names its range up to the largest double.
const CLI::Validator kFromZero(
    [](std::string& text) -> std::string {
        std::size_t used = 0;
        try {
            const long long value = std::stoll(text, &used);
            if (used == text.size() && value >= 0 && value <= 1'000'000) return {};
        } catch (const std::exception&) {
        }
        return "must be a whole number from 0 on, not " + text;
    },
    "NONNEGATIVE");

// --fat-mode: a FAT copy's number, 0 for consecutive clusters, or "free" for the free clusters only.
const CLI::Validator kFatModeWord(
    [](std::string& text) -> std::string {
        if (text == "free") {
            text = std::to_string(tarvik::kFatModeFreeClusters);
            return {};
        }
        std::string number = text;
        const std::string problem = kFromZero(number);
        return problem.empty() ? problem : "must be 0, a FAT copy's number or free, not " + text;
    },
    "0|K|free");

// --find-drives [--sectors FIRST:LAST] of the commands that read a source's drive list.
void addFindDrives(CLI::App* command, tarvik::cli::FindDrivesOption& find) {
    auto* flag = command->add_flag("--find-drives", find.enabled,
                                   "Search the source for lost FAT drives first and append them to the drive list "
                                   "(find-drives lists them with their --drive numbers)");
    command->add_option("--sectors", find.sectors, "The sectors FIRST:LAST of the search (default: every sector)")
        ->needs(flag);
}

// The same for the NTFS commands: found volumes follow the listed ones in --drive's count.
void addFindNtfsVolumes(CLI::App* command, tarvik::cli::FindDrivesOption& find) {
    auto* flag = command->add_flag("--find-drives", find.enabled,
                                   "Search the source for lost NTFS volumes first (by their boot sectors or backup "
                                   "boot sectors); --drive counts them after the volumes the source lists");
    command->add_option("--sectors", find.sectors, "The sectors FIRST:LAST of the search (default: every sector)")
        ->needs(flag);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvik::cli;
    CLI::App app{"Tarvik data recovery, command line. Sources are only ever read.\n"
                 "An image may be raw, EWF (name the .E01; its other segments are found beside it) or split raw "
                 "(name the first piece: .001, .000 or .aa).\n"
                 "Text dates read YYYY-MM-DD HH:MM:SS; JSON times are ISO 8601, with Z where the disk stores UTC "
                 "(NTFS) and without a zone where it stores wall-clock time (FAT).",
                 "tarvik-cli"};
    app.set_version_flag("--version", std::string("tarvik-cli ") + TARVIK_VERSION);
    app.require_subcommand(1);
    // Options of the program (--read-errors) are taken after the subcommand's name as well.
    app.fallthrough();

    std::string readErrors;
    app.add_option("--read-errors", readErrors,
                   "What a failed sector read does when no terminal can be asked: abort, ignore or retry=N "
                   "(default abort; when given, it is followed without asking)");

    std::string helpTopic;
    auto* helpCommand = app.add_subcommand("help", "Show the help of tarvik-cli, or of one subcommand");
    helpCommand->add_option("SUBCOMMAND", helpTopic, "The subcommand to explain");

    ProbeOptions probe;
    auto* probeCommand = app.add_subcommand("probe", "Show the file system, label, serial number and size of each volume of a source");
    probeCommand->add_option("SOURCE", probe.sources, "Volume or disk image, or block device")->required();
    probeCommand->add_flag("--json", probe.json, "One JSON object per line");

    NtfsScanOptions scan;
    auto* scanCommand = app.add_subcommand("ntfs-scan", "List the deleted files of an NTFS volume, and their named streams as FILE:STREAM");
    scanCommand->add_option("SOURCE", scan.source, "NTFS volume, or disk with NTFS partitions (image or block device)")
        ->required();
    scanCommand->add_option("--drive", scan.drive, "The Nth NTFS volume of a partitioned source, from 0 (default 0)")
        ->check(kFromZero);
    scanCommand->add_flag("--json", scan.json, "One JSON object per line (times ISO 8601 in UTC, with Z)");
    addFindNtfsVolumes(scanCommand, scan.findDrives);

    NtfsRecoverOptions recover;
    auto* recoverCommand =
        app.add_subcommand("ntfs-recover", "Write the deleted files of an NTFS volume into a folder (named streams as FILE_STREAM)");
    recoverCommand
        ->add_option("SOURCE", recover.source, "NTFS volume, or disk with NTFS partitions (image or block device)")
        ->required();
    recoverCommand->add_option("--drive", recover.drive, "The Nth NTFS volume of a partitioned source, from 0 (default 0)")
        ->check(kFromZero);
    recoverCommand->add_option("--out", recover.out, "Folder to write into (made when missing)")->required();
    recoverCommand->add_option("--overwrite", recover.overwrite,
                               "Existing files: ask (on a terminal, otherwise never), all, never (default ask)")
        ->check(CLI::IsMember({"ask", "all", "never"}));
    recoverCommand->add_flag("--json", recover.json,
                             "One JSON object per file written, skipped or failed, then a summary object");
    recoverCommand->add_flag("--as-index", recover.asIndex, "Name the files File_N (N: the file's place in the scan)");
    recoverCommand->add_option("--only", recover.only, "Only the files at these record positions (0x...), each with its named streams");
    recoverCommand->add_flag_callback(
        "--keep-times", [&recover] { recover.keepTimes = true; },
        "Give the files their original modified and access times (the default)");
    recoverCommand->add_flag_callback(
        "--no-keep-times", [&recover] { recover.keepTimes = false; },
        "Give the files the time of writing (wins over --keep-times)");
    recoverCommand->add_flag("--keep-folders", recover.keepFolders,
                             "Write each file into its folder's path below --out, as ntfs-scan --json shows it");
    addFindNtfsVolumes(recoverCommand, recover.findDrives);

    DevicesOptions devices;
    auto* devicesCommand = app.add_subcommand(
        "devices", "List the devices the FAT browser can read: disks by BIOS number, FAT volumes by letter");
    devicesCommand->add_option("IMAGE", devices.images,
                               "Images to attach first: one with a partition table becomes a disk, any other a volume");
    devicesCommand->add_flag("--json", devices.json, "One JSON object per line");

    DrivesOptions drives;
    auto* drivesCommand = app.add_subcommand("drives", "List the FAT drives of disks and volume images, in drive-list order");
    drivesCommand->add_option("SOURCE", drives.sources, "Disk or volume image, or block device")->required();
    drivesCommand->add_flag("--json", drives.json, "One JSON object per line");
    addFindDrives(drivesCommand, drives.findDrives);

    FindDrivesOptions findDrives;
    auto* findDrivesCommand = app.add_subcommand(
        "find-drives", "Search a disk for lost FAT drives: boot sectors no partition entry points to, and volumes "
                       "rebuilt from their FAT copies and folders when the boot sector is gone; and for lost NTFS "
                       "volumes by their boot sectors or backup boot sectors");
    findDrivesCommand->add_option("SOURCE", findDrives.source, "Disk or volume image, or block device")->required();
    findDrivesCommand->add_option("--sectors", findDrives.sectors,
                                  "Only the sectors FIRST:LAST (both included; default: every sector)");
    findDrivesCommand->add_flag("--json", findDrives.json, "One JSON object per line");

    SysinfoOptions sysinfo;
    auto* sysinfoCommand = app.add_subcommand(
        "sysinfo", "Show the system information report: hardware, software, drives, environment (secrets masked)");
    sysinfoCommand->add_flag("--json", sysinfo.json, "One JSON object per line");

    // The FAT commands share SOURCE, --drive, --fat-mode and --no-folder-search.
    const auto addFatSource = [](CLI::App* command, FatSourceOptions& from, bool withFatMode) {
        command->add_option("SOURCE", from.source, "Disk or volume image, or block device")->required();
        command->add_option("--drive", from.drive, "The Nth FAT drive of the source, from 0 (default 0)")
            ->check(kFromZero);
        addFindDrives(command, from.findDrives);
        if (withFatMode)
            command->add_option("--fat-mode", from.fatMode,
                                "How a file's clusters are followed: 0 consecutively, K through FAT copy K, free "
                                "over the clusters the FAT marks free only (default: the drive's FAT for live "
                                "items, consecutive for deleted ones)")
                ->transform(kFatModeWord);
        // A callback rather than a negated flag, whose default CLI11 prints into the help
        // ("--no-folder-search{false}").
        command->add_flag_callback(
            "--no-folder-search", [&from] { from.folderSearch = false; },
            "Read a deleted folder only from its first cluster on, without searching the free "
            "clusters for the rest of its entries");
    };

    // --lost and its companions: the lost-data search runs first, PATH is below Lost.
    const auto addLostSearch = [](CLI::App* command, LostSearchOptions& lost, bool withFlag) {
        CLI::Option* flag = nullptr;
        if (withFlag)
            flag = command->add_flag("--lost", lost.run,
                                     "Run the lost-data search first and work on the Lost tree it fills");
        const auto needsLost = [flag](CLI::Option* option) { return flag ? option->needs(flag) : option; };
        needsLost(command->add_option("--clusters", lost.clusters,
                                      "Search only the clusters FIRST:LAST (both included; default: all)"));
        needsLost(command->add_flag("--no-files", lost.noFiles, "Report lost folders only, no files of known types"));
        needsLost(command->add_flag("--estimate-sizes", lost.estimateSizes,
                                    "Give lost files of known formats (JPG, PNG, ZIP, PDF, BMP, RIFF, TAR, MP3) the "
                                    "size their contents say, within the free clusters that follow"));
        return flag;
    };

    ListOptions list;
    auto* listCommand = app.add_subcommand("ls", "List a folder of a FAT drive as the browser does, folders first");
    addFatSource(listCommand, list.from, true);
    listCommand->add_option("PATH", list.path, "Folder below Root (or Deleted, Lost), like Docs/Old");
    listCommand->add_flag("--deleted", list.deleted,
                          "The Deleted tree: deleted items and all folders; with --lost, those of the lost folders");
    addLostSearch(listCommand, list.from.lost, true);
    listCommand->add_flag("-r,--recursive", list.recursive, "Every folder below as well");
    listCommand->add_flag("--json", list.json, "One JSON object per line (times ISO 8601 wall-clock, no zone)");

    SaveOptions save;
    auto* saveCommand = app.add_subcommand("save", "Save files and folder trees of a FAT drive into a folder");
    addFatSource(saveCommand, save.from, true);
    saveCommand->add_option("PATH", save.paths, "Files or folders below Root (or Deleted, Lost), like Docs/Old");
    saveCommand->add_flag("--deleted", save.deleted,
                          "Paths are below the Deleted tree; with --lost, the deleted items of the lost folders");
    addLostSearch(saveCommand, save.from.lost, true);
    saveCommand->add_flag("--all", save.all, "The whole Root (or Deleted, Lost) tree");
    saveCommand->add_option("--out", save.out, "Folder to save into (made when missing)")->required();
    saveCommand->add_option("--overwrite", save.overwrite,
                            "Existing files: ask (on a terminal, otherwise never), all, never (default ask)")
        ->check(CLI::IsMember({"ask", "all", "never"}));
    saveCommand->add_flag("--json", save.json, "One JSON object per item written, skipped or failed, then a summary object");
    saveCommand->add_flag_callback(
        "--keep-times", [&save] { save.keepTimes = true; },
        "Give files and the folders made the modified time and access date of their entries, read as local time "
        "(the default)");
    saveCommand->add_flag_callback(
        "--no-keep-times", [&save] { save.keepTimes = false; },
        "Give them the time of writing (wins over --keep-times)");

    CatOptions cat;
    auto* catCommand = app.add_subcommand("cat", "Write a file of a FAT drive to standard output");
    addFatSource(catCommand, cat.from, true);
    catCommand->add_option("PATH", cat.path, "File below Root (or Deleted, Lost), like Docs/README.TXT")->required();
    catCommand->add_flag("--deleted", cat.deleted,
                         "The path is below the Deleted tree; with --lost, a deleted item of a lost folder");
    addLostSearch(catCommand, cat.from.lost, true);
    catCommand->add_flag("--hex", cat.hex, "A hex dump instead of the bytes");

    FindOptions find;
    auto* findCommand = app.add_subcommand("find", "Find files and folders by name mask in the Deleted, Lost and Root folders");
    addFatSource(findCommand, find.from, false);
    findCommand->add_option("MASK", find.mask, "Name mask with ? and *; a mask without '.' matches anywhere in the name")
        ->required();
    findCommand->add_flag("--json", find.json, "One JSON object per line");
    addLostSearch(findCommand, find.from.lost, true);

    LostOptions lost;
    auto* lostCommand = app.add_subcommand(
        "lost", "Search a FAT drive for lost data (folders and files that no directory names any more, after a "
                "quick format or a crash) and list what the Lost folder then holds");
    addFatSource(lostCommand, lost.from, true);
    addLostSearch(lostCommand, lost.from.lost, false);
    lostCommand->add_flag("--json", lost.json,
                          "One JSON object per line: the keys of ls --json and found_as (folder, root or file)");

    AnalyseOptions analyse;
    auto* analyseCommand = app.add_subcommand(
        "analyse", "Show what each sector holds when no structure can be trusted (boot, FAT and folder "
                   "sectors, starts of known file types) and the volumes rebuilt without their boot sector");
    analyseCommand->add_option("SOURCE", analyse.source, "Disk or volume image, or block device")->required();
    analyseCommand->add_option("--sectors", analyse.sectors, "Only the sectors FIRST:LAST (both included)");
    analyseCommand->add_flag("--json", analyse.json, "One JSON object per line");

    // A mistyped subcommand is named, with the nearest one.
    std::vector<std::string> names;
    for (const auto* command : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(command->get_name());
    const auto unknownCommand = [&](const std::string& word) {
        const auto nearest = NearestName(word, names);
        std::cerr << "tarvik-cli: unknown subcommand '" << word << "'"
                  << (nearest ? "; did you mean '" + *nearest + "'?" : std::string()) << " (tarvik-cli help lists them)\n";
        return exitBadSource;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--read-errors") ++i;
        if (word.empty() || word[0] == '-') continue;
        if (std::find(names.begin(), names.end(), word) == names.end()) return unknownCommand(word);
        break;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exitOk : exitBadSource;
    }
    tarvik::ReadErrorPolicy policy;
    std::string policyError;
    if (!readErrors.empty() && !tarvik::ParseReadErrorPolicy(readErrors, policy, &policyError)) {
        std::cerr << "tarvik-cli: " << policyError << "\n";
        return exitBadSource;
    }
    if (*helpCommand) {
        if (helpTopic.empty()) {
            // App::help() would explain the subcommand parsed last: "help" itself.
            std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
            return exitOk;
        }
        const auto* topic = std::find(names.begin(), names.end(), helpTopic) != names.end()
                                ? app.get_subcommand(helpTopic)
                                : nullptr;
        if (!topic) return unknownCommand(helpTopic);
        std::cout << topic->help(app.get_name());
        return exitOk;
    }
    CliReadErrorPrompt prompt(policy);
    const tarvik::ScopedReadErrorPrompt installedPrompt(&prompt);

    if (*probeCommand) return runProbe(probe);
    if (*scanCommand) return runNtfsScan(scan);
    if (*recoverCommand) return runNtfsRecover(recover);
    if (*devicesCommand) return runDevices(devices);
    if (*drivesCommand) return runDrives(drives);
    if (*findDrivesCommand) return runFindDrives(findDrives);
    if (*sysinfoCommand) return runSysinfo(sysinfo);
    if (*listCommand) return runList(list);
    if (*saveCommand) return runSave(save);
    if (*catCommand) return runCat(cat);
    if (*findCommand) return runFind(find);
    if (*analyseCommand) return runAnalyse(analyse);
    if (*lostCommand) return runLost(lost);
    return exitBadSource;
}
