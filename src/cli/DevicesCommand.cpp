// tarvik-cli devices: the device list that the FAT browser's drive scan finds, with the
// Linux source of every device, after the given images are attached to the drive map.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/TerminalProgress.h"

#include "devices/DeviceList.h"
#include "diskio/DiskServices.h"
#include "platform/DriveMap.h"
#include "platform/SourceVolumes.h"
#include "ports/EngineContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace tarvik::cli {

namespace {

const char* kindText(TDeviceKind kind) {
    static const char* const names[] = {"unknown", "floppy", "removable", "fixed", "remote", "cdrom", "ramdisk"};
    return kind < 7 ? names[kind] : "unknown";
}

std::string driveText(const TDevice& d) {
    if (d.Access == daLogical) return std::string(1, static_cast<char>('A' + d.DriveNumber - 1)) + ":";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", d.DriveNumber);
    return text;
}

// Whether an attached image made a device of the list: the image itself, or a partition of
// it, whose source reads "IMAGE (bytes from OFFSET)".
bool listed(const TDeviceList& list, const std::string& image) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const std::string source = list.Items(i)->LinuxSource();
        if (source == image || source.rfind(image + " (bytes from ", 0) == 0) return true;
    }
    return false;
}

// Why the drive scan passed over an attached image, and whether the image is of no use at
// all (empty, shorter than a sector, unreadable) rather than a volume the list does not hold.
struct NotListed {
    std::string why;
    bool unusable = true;
};

NotListed whyNotListed(const std::string& image) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(image, ec);
    if (!ec && bytes == 0) return {"the image is empty (0 bytes)"};
    std::string error;
    const auto layout = platform::readSourceLayout(image, &error);
    if (!layout) return {error};
    if (layout->source->size() < 512)
        return {"the image holds " + std::to_string(layout->source->size()) + " bytes, less than one 512-byte sector"};
    if (!layout->partitioned && layout->volumes.size() == 1 && !layout->volumes.front().info.fileSystem.empty())
        return {"its " + layout->volumes.front().info.fileSystem +
                    " volume is not one the device list holds (disks and FAT volumes)",
                false};
    return {"it holds neither a partition table nor a FAT volume"};
}

}  // namespace

int runDevices(const DevicesOptions& options, EngineContext& engine) {
    auto& map = DisksOf(engine).Map();
    for (const auto& image : options.images) {
        std::string error;
        if (!map.attachImage(image, &error)) {
            std::cerr << "tarvik-cli: " << error << "\n";
            return exitBadSource;
        }
    }
    TDeviceList list(engine);
    {
        TerminalProgress progress;
        progress.Setup({.Caption = "Scanning drives"});
        list.Detect(&progress);
    }
    if (!options.json)
        std::printf("%-5s %-36s %-9s %-8s %-5s %12s %6s %9s  %s\n", "INDEX", "NAME", "KIND", "ACCESS", "DRIVE",
                    "SECTORS", "BYTES", "READAHEAD", "SOURCE");
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const TDevice& d = *list.Items(i);
        const char* access = d.Access == daPhysical ? "physical" : "logical";
        if (options.json) {
            const nlohmann::json line = {{"index", i},
                                         {"name", d.Name},
                                         {"kind", kindText(d.Kind)},
                                         {"access", access},
                                         {"drive", driveText(d)},
                                         {"drive_number", d.DriveNumber},
                                         {"sectors", d.TotalSectors},
                                         {"bytes_per_sector", d.BytesPerSector},
                                         {"read_ahead", d.ReadAhead},
                                         {"removable", (d.Flags & 1) != 0},
                                         {"partitioned", (d.Partitioned & 1) != 0},
                                         {"source", d.LinuxSource()}};
            std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        } else {
            std::printf("%-5d %-36s %-9s %-8s %-5s %12u %6u %9u  %s\n", i, d.Name.c_str(), kindText(d.Kind), access,
                        driveText(d).c_str(), d.TotalSectors, d.BytesPerSector, d.ReadAhead,
                        d.LinuxSource().c_str());
        }
    }
    std::fflush(stdout);
    // An image the scan passed over is named, as any source that cannot be opened.
    int code = exitOk;
    for (const auto& image : options.images)
        if (!listed(list, image)) {
            const NotListed reason = whyNotListed(image);
            std::cerr << "tarvik-cli devices: " << image << ": not listed: " << reason.why << "\n";
            code = reason.unusable ? static_cast<int>(exitBadSource) : std::max(code, static_cast<int>(exitSomeFailed));
        }
    return code;
}

Subcommand AddDevicesCommand(CLI::App& app) {
    auto options = std::make_shared<DevicesOptions>();
    auto* command = AddCommand(
        app, "devices", "List the devices the FAT browser can read: disks by BIOS number, FAT volumes by letter");
    AddOption(command, "IMAGE", options->images,
              "Images to attach first: one with a partition table becomes a disk, any other a volume");
    AddJsonFlag(command, options->json);
    return {command, [options](EngineContext& engine) { return runDevices(*options, engine); }};
}

}  // namespace tarvik::cli
