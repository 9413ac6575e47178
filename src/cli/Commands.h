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

struct DrivesOptions {
    std::vector<std::string> sources;
    bool json = false;
};
// The logical drives of each source in the drive list's order.
int runDrives(const DrivesOptions& options);

}  // namespace tarvik::cli
