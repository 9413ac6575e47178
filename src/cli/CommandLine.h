// How the subcommands of tarvik-cli meet the argument parser: each command's file adds its own
// subcommand and options through these functions, the options several commands share declared
// once. Only CommandLine.cpp and main.cpp include CLI11, which compiles slowly.
#pragma once

#include "cli/Commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tarvik {
class EngineContext;
}

namespace tarvik::cli {

// A subcommand added to the parser, and what runs it once the arguments are parsed.
struct Subcommand {
    CLI::App* command = nullptr;
    std::function<int(EngineContext&)> run;  // the process exit code; the context of the program
};

// Each adds its subcommand to the program's parser; main adds them in the order the help lists.
Subcommand AddProbeCommand(CLI::App& app);
Subcommand AddNtfsScanCommand(CLI::App& app);
Subcommand AddNtfsRecoverCommand(CLI::App& app);
Subcommand AddDevicesCommand(CLI::App& app);
Subcommand AddDrivesCommand(CLI::App& app);
Subcommand AddFindDrivesCommand(CLI::App& app);
Subcommand AddSysinfoCommand(CLI::App& app);
Subcommand AddListCommand(CLI::App& app);
Subcommand AddSaveCommand(CLI::App& app);
Subcommand AddCatCommand(CLI::App& app);
Subcommand AddFindCommand(CLI::App& app);
Subcommand AddLostCommand(CLI::App& app);
Subcommand AddAnalyseCommand(CLI::App& app);

// A subcommand of app, and options and flags of a subcommand.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description);
CLI::Option* AddOption(CLI::App* command, const std::string& name, std::string& value, const std::string& text);
CLI::Option* AddOption(CLI::App* command, const std::string& name, std::vector<std::string>& values,
                       const std::string& text);
CLI::Option* AddFlag(CLI::App* command, const std::string& name, bool& value, const std::string& text);
CLI::Option* Required(CLI::Option* option);

// The options several subcommands share.
inline constexpr const char* kDiskOrVolumeText = "Disk or volume image, or block device";
inline constexpr const char* kNtfsSourceText = "NTFS volume, or disk with NTFS partitions (image or block device)";
inline constexpr const char* kJsonLinesText = "One JSON object per line";

// SOURCE, required.
CLI::Option* AddSourceOption(CLI::App* command, std::string& source, const char* text = kDiskOrVolumeText);
CLI::Option* AddSourceOption(CLI::App* command, std::vector<std::string>& sources, const char* text = kDiskOrVolumeText);
// --drive N, a count from 0.
CLI::Option* AddDriveOption(CLI::App* command, int& drive, const char* text);
CLI::Option* AddJsonFlag(CLI::App* command, bool& json, const char* text = kJsonLinesText);
// --find-drives [--sectors FIRST:LAST] of the commands that read a source's FAT drive list.
void AddFindDrivesOptions(CLI::App* command, FindDrivesOption& find);
// The same for the NTFS commands: found volumes follow the listed ones in --drive's count.
void AddFindNtfsVolumesOptions(CLI::App* command, FindDrivesOption& find);
// SOURCE, --drive, --find-drives, --fat-mode (when asked for) and --no-folder-search of the FAT commands.
void AddFatSourceOptions(CLI::App* command, FatSourceOptions& from, bool withFatMode);
// --lost (when asked for) and its companions: the lost-data search runs first, PATH is below Lost.
void AddLostSearchOptions(CLI::App* command, LostSearchOptions& lost, bool withFlag);
// --overwrite ask|all|never.
CLI::Option* AddOverwriteOption(CLI::App* command, std::string& overwrite);
// --keep-times and --no-keep-times, with the help texts of the command.
void AddKeepTimesFlags(CLI::App* command, bool& keepTimes, const char* keepText, const char* noKeepText);

}  // namespace tarvik::cli
