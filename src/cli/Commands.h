// The subcommands of tarvik-cli, apart from their argument parsing (which main.cpp does, so
// that only one file compiles the argument parser). Each returns the process exit code:
// 0 done, 1 done but some items failed, 2 bad usage or a source that cannot be used.
#pragma once

#include <string>
#include <vector>

namespace tarvik::cli {

enum ExitCode : int { exitOk = 0, exitSomeFailed = 1, exitBadSource = 2, exitInterrupted = 130 };

struct ProbeOptions {
    std::vector<std::string> sources;
    bool json = false;
};
int runProbe(const ProbeOptions& options);

struct NtfsScanOptions {
    std::string source;
    bool json = false;
};
int runNtfsScan(const NtfsScanOptions& options);

struct NtfsRecoverOptions {
    std::string source;
    std::string out;
    bool asIndex = false;             // "File_" and the list index instead of the own names
    std::vector<std::string> only;    // record positions as ntfs-scan prints them
};
int runNtfsRecover(const NtfsRecoverOptions& options);

struct DevicesOptions {
    std::vector<std::string> images;  // attached to the drive map before the scan
    bool json = false;
};
int runDevices(const DevicesOptions& options);

struct DrivesOptions {
    std::vector<std::string> sources;
    bool json = false;
};
// The logical drives of each source in the drive list's order.
int runDrives(const DrivesOptions& options);

}  // namespace tarvik::cli
