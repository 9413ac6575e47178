// tarvik-cli: the recovery engine without a window. This file alone parses arguments.
#include "cli/Commands.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    using namespace tarvik::cli;
    CLI::App app{"Tarvik data recovery, command line. Sources are only ever read.", "tarvik-cli"};
    app.set_version_flag("--version", std::string("tarvik-cli ") + TARVIK_VERSION);
    app.require_subcommand(1);

    ProbeOptions probe;
    auto* probeCommand = app.add_subcommand("probe", "Show the file system, label and serial number of volumes");
    probeCommand->add_option("SOURCE", probe.sources, "Volume image or block device")->required();
    probeCommand->add_flag("--json", probe.json, "One JSON object per line");

    DrivesOptions drives;
    auto* drivesCommand = app.add_subcommand("drives", "List the FAT drives of disks and volume images, in drive-list order");
    drivesCommand->add_option("SOURCE", drives.sources, "Disk or volume image, or block device")->required();
    drivesCommand->add_flag("--json", drives.json, "One JSON object per line");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exitOk : exitBadSource;
    }
    if (*probeCommand) return runProbe(probe);
    if (*drivesCommand) return runDrives(drives);
    return exitBadSource;
}
