// tarvik-cli: the recovery engine without a window. This file alone parses arguments.
#include "cli/CliReadErrorPrompt.h"
#include "cli/Commands.h"

#include <CLI/CLI.hpp>

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    using namespace tarvik::cli;
    // Dates in the lists follow the user's locale, as in the window.
    std::setlocale(LC_TIME, "");
    CLI::App app{"Tarvik data recovery, command line. Sources are only ever read.", "tarvik-cli"};
    app.set_version_flag("--version", std::string("tarvik-cli ") + TARVIK_VERSION);
    app.require_subcommand(1);

    std::string readErrors;
    app.add_option("--read-errors", readErrors,
                   "What a failed sector read does when no terminal can be asked: abort, ignore or retry=N "
                   "(default abort; when given, it is followed without asking)");

    ProbeOptions probe;
    auto* probeCommand = app.add_subcommand("probe", "Show the file system, label and serial number of volumes");
    probeCommand->add_option("SOURCE", probe.sources, "Volume image or block device")->required();
    probeCommand->add_flag("--json", probe.json, "One JSON object per line");

    NtfsScanOptions scan;
    auto* scanCommand = app.add_subcommand("ntfs-scan", "List the deleted files of an NTFS volume");
    scanCommand->add_option("SOURCE", scan.source, "NTFS volume image or block device")->required();
    scanCommand->add_flag("--json", scan.json, "One JSON object per line");

    NtfsRecoverOptions recover;
    auto* recoverCommand =
        app.add_subcommand("ntfs-recover", "Write the deleted files of an NTFS volume into a folder");
    recoverCommand->add_option("SOURCE", recover.source, "NTFS volume image or block device")->required();
    recoverCommand->add_option("--out", recover.out, "Folder to write into (made when missing)")->required();
    recoverCommand->add_flag("--as-index", recover.asIndex, "Name the files File_N (N: the file's place in the scan)");
    recoverCommand->add_option("--only", recover.only, "Only the files at these record positions (0x...)");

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
    CliReadErrorPrompt prompt(policy);
    tarvik::SetReadErrorPrompt(&prompt);

    if (*probeCommand) return runProbe(probe);
    if (*scanCommand) return runNtfsScan(scan);
    if (*recoverCommand) return runNtfsRecover(recover);
    if (*devicesCommand) return runDevices(devices);
    if (*drivesCommand) return runDrives(drives);
    return exitBadSource;
}
