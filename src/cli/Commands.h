// The subcommands of tarvik-cli, apart from their arguments (each command's file adds those
// through cli/CommandLine.h). Each returns the process exit code:
// 0 done, 1 done but some items failed, 2 bad usage or a source that cannot be used.
#pragma once

#include "devices/FatModeType.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
class EngineContext;
}

namespace tarvik::cli {

enum ExitCode : int { exitOk = 0, exitSomeFailed = 1, exitBadSource = 2, exitInterrupted = 130 };

// --find-drives [--sectors FIRST:LAST]: the lost-drive search appends the drives it finds to
// the source's drive list (sectors empty: every sector).
struct FindDrivesOption {
    bool enabled = false;
    std::string sectors;
};

struct ProbeOptions {
    std::vector<std::string> sources;
    bool json = false;
};
int runProbe(const ProbeOptions& options, EngineContext& engine);

struct NtfsScanOptions {
    std::string source;
    int drive = 0;  // the Nth NTFS volume of a partitioned source
    bool json = false;
    FindDrivesOption findDrives;  // found volumes follow the listed ones in --drive's count
};
int runNtfsScan(const NtfsScanOptions& options, EngineContext& engine);

struct NtfsRecoverOptions {
    std::string source;
    int drive = 0;
    std::string out;
    std::string overwrite = "ask";    // ask (on a terminal; otherwise never), all, never
    bool json = false;
    bool asIndex = false;             // "File_" and the list index instead of the own names
    std::vector<std::string> only;    // record positions as ntfs-scan prints them
    bool keepTimes = true;            // the files get their records' modified and access times
    bool keepFolders = false;         // the files go into their folders' tree below out
    FindDrivesOption findDrives;
};
int runNtfsRecover(const NtfsRecoverOptions& options, EngineContext& engine);

struct DevicesOptions {
    std::vector<std::string> images;  // attached to the drive map before the scan
    bool json = false;
};
int runDevices(const DevicesOptions& options, EngineContext& engine);

struct DrivesOptions {
    std::vector<std::string> sources;
    bool json = false;
    FindDrivesOption findDrives;
};
// The logical drives of each source in the drive list's order.
int runDrives(const DrivesOptions& options, EngineContext& engine);

struct SysinfoOptions {
    bool json = false;
};
// The system information report: hardware, software, drives, environment (secrets masked).
int runSysinfo(const SysinfoOptions& options, EngineContext& engine);

}  // namespace tarvik::cli

namespace tarvik::cli {

// --lost and its companions: the lost-data search that runs before a command works on the
// Lost tree.
struct LostSearchOptions {
    bool run = false;            // --lost
    std::string clusters;        // --clusters FIRST:LAST, both included; empty: every cluster
    bool noFiles = false;        // --no-files: lost folders only
    bool estimateSizes = false;  // --estimate-sizes
};

// The source and drive of the FAT commands.
// --fat-mode as the option holds it: not given, "free", or else 0 or a FAT copy's number.
inline constexpr int kFatModeNotGiven = -1;
inline constexpr int kFatModeFreeWord = -2;

struct FatSourceOptions {
    std::string source;
    int drive = 0;
    int fatMode = kFatModeNotGiven;  // not given: the drive's own (live items) or consecutive (deleted items)
    bool folderSearch = true;  // search the free clusters for the rest of a deleted folder
    FindDrivesOption findDrives;
    LostSearchOptions lost;

    // --fat-mode as a mode; nothing when it was not given.
    std::optional<TFatMode> FatModeGiven() const;
};

struct ListOptions {
    FatSourceOptions from;  // from.lost.run: the Lost tree, after the search
    bool deleted = false;   // the Deleted tree instead of Root
    bool recursive = false;
    std::string path;      // below the top folder; "" the top folder
    bool json = false;
};
// The items of a folder as the browser's list shows them, folders first.
int runList(const ListOptions& options, EngineContext& engine);

struct SaveOptions {
    FatSourceOptions from;
    bool deleted = false;
    bool all = false;                  // the whole top folder
    std::string out;
    std::string overwrite = "ask";     // ask (on a terminal; otherwise never), all, never
    std::vector<std::string> paths;
    bool json = false;
    bool keepTimes = true;             // the files get their entries' modified times and access dates
};
int runSave(const SaveOptions& options, EngineContext& engine);

struct CatOptions {
    FatSourceOptions from;
    bool deleted = false;
    bool hex = false;
    std::string path;
};
int runCat(const CatOptions& options, EngineContext& engine);

struct FindOptions {
    FatSourceOptions from;
    std::string mask;
    bool json = false;
};
int runFind(const FindOptions& options, EngineContext& engine);

struct LostOptions {
    FatSourceOptions from;  // from.lost.run is always set
    bool json = false;
};
// The lost-data search, and what the Lost folder then holds.
int runLost(const LostOptions& options, EngineContext& engine);

}  // namespace tarvik::cli

namespace tarvik::cli {

struct AnalyseOptions {
    std::string source;
    std::string sectors;  // "FIRST:LAST", inclusive; empty: every sector
    bool json = false;
};
// What each sector holds as the sector analyser sees it, one line per sector that is something.
int runAnalyse(const AnalyseOptions& options, EngineContext& engine);

}  // namespace tarvik::cli

namespace tarvik::cli {

struct FindDrivesOptions {
    std::string source;
    std::string sectors;  // "FIRST:LAST", inclusive; empty: every sector
    bool json = false;
};
// The drives the lost-drive search finds, with the index that --drive takes with --find-drives.
int runFindDrives(const FindDrivesOptions& options, EngineContext& engine);

}  // namespace tarvik::cli
