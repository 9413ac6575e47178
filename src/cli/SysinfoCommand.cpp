// tarvik-cli sysinfo: the rows of the system information dialog (hardware, software, drives,
// environment), as text under a heading per page, or one JSON object per row.
#include "cli/CommandLine.h"
#include "cli/Commands.h"

#include "app/core/SystemInfoRows.h"
#include "diskio/Helpers.h"
#include "ports/EngineContext.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

const char* kindText(platform::MountKind kind) {
    switch (kind) {
    case platform::MountKind::Removable: return "removable";
    case platform::MountKind::Optical: return "optical";
    case platform::MountKind::Remote: return "remote";
    case platform::MountKind::Fixed: break;
    }
    return "fixed";
}

void printRows(const char* page, const char* captionKey, const std::vector<InfoRow>& rows, bool json) {
    if (!json) std::printf("%s\n", page);
    for (const InfoRow& row : rows) {
        if (json)
            std::cout << nlohmann::json{{"page", page}, {captionKey, row.caption}, {"value", row.value}}.dump(
                             -1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << "\n";
        else
            std::printf("  %-24s %s\n", row.caption.c_str(), row.value.c_str());
    }
}

void printDrives(const std::vector<DriveRow>& rows, bool json) {
    if (!json) std::printf("Drives\n  %-32s %-12s %14s %14s\n", "NAME", "FILE SYSTEM", "TOTAL SIZE", "FREE SPACE");
    for (const DriveRow& row : rows) {
        if (!json) {
            std::printf("  %-32s %-12s %14s %14s\n", row.name.c_str(), row.fileSystem.c_str(), row.totalSize.c_str(),
                        row.freeSpace.c_str());
            continue;
        }
        nlohmann::json line = {{"page", "Drives"},        {"name", row.name},
                               {"kind", kindText(row.kind)}, {"file_system", row.fileSystem},
                               {"total_size", row.totalSize}, {"free_space", row.freeSpace}};
        line["total_bytes"] = row.totalBytes ? nlohmann::json(*row.totalBytes) : nlohmann::json();
        line["free_bytes"] = row.freeBytes ? nlohmann::json(*row.freeBytes) : nlohmann::json();
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
}

}  // namespace

int runSysinfo(const SysinfoOptions& options, EngineContext& engine) {
    const platform::SystemFacts facts = platform::ReadSystemFacts();
    const std::uint64_t hertz = IsWindowsNT(engine) ? platform::ReadCpuFrequency() : 0;
    // A terminal program has no screen of its own to measure.
    printRows("Hardware", "parameter", HardwareRows(facts, std::nullopt, hertz), options.json);
    printRows("Software", "parameter", SoftwareRows(facts), options.json);
    printDrives(DriveRows(facts), options.json);
    printRows("Environment", "variable", EnvironmentRows(facts.environment), options.json);
    return exitOk;
}

Subcommand AddSysinfoCommand(CLI::App& app) {
    auto options = std::make_shared<SysinfoOptions>();
    auto* command = AddCommand(
        app, "sysinfo", "Show the system information report: hardware, software, drives, environment (secrets masked)");
    AddJsonFlag(command, options->json);
    return {command, [options](EngineContext& engine) { return runSysinfo(*options, engine); }};
}

}  // namespace tarvik::cli
