// The options several subcommands of tarvik-cli share, declared once.
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

namespace tarvik::cli {

namespace {

// A count from 0: CLI11's own non-negative check names its range up to the largest double.
const CLI::Validator kFromZero(
    [](std::string& text) -> std::string {
        // The whole text must be a number from 0 to 1,000,000. "12x" fails because not all of it
        // was used, "-1" fails the range, and a number too large for long long throws and is
        // caught.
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
        // "free" becomes kFatModeFreeWord, so that the int option can hold it; FatModeGiven turns
        // it back into a mode.
        if (text == "free") {
            text = std::to_string(kFatModeFreeWord);
            return {};
        }
        // Checked on a copy, as the validator takes its text by reference, so the message can
        // quote the text as given.
        std::string number = text;
        const std::string problem = kFromZero(number);
        // "3" passes unchanged; "-2" and "-1" are refused. That way the option can hold
        // kFatModeFreeWord only from "free", and kFatModeNotGiven only as its default.
        return problem.empty() ? problem : "must be 0, a FAT copy's number or free, not " + text;
    },
    "0|K|free");

void addFindFlag(CLI::App* command, FindDrivesOption& find, const char* text) {
    auto* flag = command->add_flag("--find-drives", find.enabled, text);
    // --sectors without --find-drives is a parse error.
    command->add_option("--sectors", find.sectors, "The sectors FIRST:LAST of the search (default: every sector)")
        ->needs(flag);
}

}  // namespace

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description) {
    return app.add_subcommand(name, description);
}

CLI::Option* AddOption(CLI::App* command, const std::string& name, std::string& value, const std::string& text) {
    return command->add_option(name, value, text);
}

CLI::Option* AddOption(CLI::App* command, const std::string& name, std::vector<std::string>& values,
                       const std::string& text) {
    return command->add_option(name, values, text);
}

CLI::Option* AddFlag(CLI::App* command, const std::string& name, bool& value, const std::string& text) {
    return command->add_flag(name, value, text);
}

CLI::Option* Required(CLI::Option* option) { return option->required(); }

CLI::Option* AddSourceOption(CLI::App* command, std::string& source, const char* text) {
    return command->add_option("SOURCE", source, text)->required();
}

CLI::Option* AddSourceOption(CLI::App* command, std::vector<std::string>& sources, const char* text) {
    return command->add_option("SOURCE", sources, text)->required();
}

CLI::Option* AddDriveOption(CLI::App* command, int& drive, const char* text) {
    // --drive counts from 0 and is rejected above 1,000,000.
    return command->add_option("--drive", drive, text)->check(kFromZero);
}

CLI::Option* AddJsonFlag(CLI::App* command, bool& json, const char* text) {
    return command->add_flag("--json", json, text);
}

void AddFindDrivesOptions(CLI::App* command, FindDrivesOption& find) {
    addFindFlag(command, find,
                "Search the source for lost FAT drives first and append them to the drive list "
                "(find-drives lists them with their --drive numbers)");
}

void AddFindNtfsVolumesOptions(CLI::App* command, FindDrivesOption& find) {
    addFindFlag(command, find,
                "Search the source for lost NTFS volumes first (by their boot sectors or backup "
                "boot sectors); --drive counts them after the volumes the source lists");
}

void AddFatSourceOptions(CLI::App* command, FatSourceOptions& from, bool withFatMode) {
    AddSourceOption(command, from.source);
    AddDriveOption(command, from.drive, "The Nth FAT drive of the source, from 0 (default 0)");
    AddFindDrivesOptions(command, from.findDrives);
    // Commands that pass withFatMode false get no --fat-mode, so their fatMode stays
    // kFatModeNotGiven.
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
}

void AddLostSearchOptions(CLI::App* command, LostSearchOptions& lost, bool withFlag) {
    CLI::Option* flag = nullptr;
    if (withFlag)
        flag = command->add_flag("--lost", lost.run, "Run the lost-data search first and work on the Lost tree it fills");
    // With the --lost flag, each companion option requires it. Without the flag (a command that
    // always searches), they stand alone.
    const auto needsLost = [flag](CLI::Option* option) { return flag ? option->needs(flag) : option; };
    needsLost(command->add_option("--clusters", lost.clusters,
                                  "Search only the clusters FIRST:LAST (both included; default: all)"));
    needsLost(command->add_flag("--no-files", lost.noFiles, "Report lost folders only, no files of known types"));
    needsLost(command->add_flag("--estimate-sizes", lost.estimateSizes,
                                "Give lost files of known formats (JPG, PNG, ZIP, PDF, BMP, RIFF, TAR, MP3) the "
                                "size their contents say, within the free clusters that follow"));
}

CLI::Option* AddOverwriteOption(CLI::App* command, std::string& overwrite) {
    return command
        ->add_option("--overwrite", overwrite, "Existing files: ask (on a terminal, otherwise never), all, never (default ask)")
        ->check(CLI::IsMember({"ask", "all", "never"}));
}

void AddKeepTimesFlags(CLI::App* command, bool& keepTimes, const char* keepText, const char* noKeepText) {
    // When neither flag is given, keepTimes keeps the default its options struct sets.
    command->add_flag_callback("--keep-times", [&keepTimes] { keepTimes = true; }, keepText);
    command->add_flag_callback("--no-keep-times", [&keepTimes] { keepTimes = false; }, noKeepText);
}

}  // namespace tarvik::cli
