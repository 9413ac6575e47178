// tarvik-cli devices: the device list that the FAT browser's drive scan finds, with the
// Linux source of every device, after the given images are attached to the drive map.
#include "cli/Commands.h"
#include "cli/TerminalProgress.h"

#include "devices/DeviceList.h"
#include "platform/DriveMap.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

const char* kindText(std::uint8_t kind) {
    static const char* const names[] = {"unknown", "floppy", "removable", "fixed", "remote", "cdrom", "ramdisk"};
    return kind < 7 ? names[kind] : "unknown";
}

std::string driveText(const TDevice& d) {
    if (d.Access == daLogical) return std::string(1, static_cast<char>('A' + d.DriveNumber - 1)) + ":";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", d.DriveNumber);
    return text;
}

}  // namespace

int runDevices(const DevicesOptions& options) {
    auto& map = platform::systemDriveMap();
    for (const auto& image : options.images) {
        std::string error;
        if (!map.attachImage(image, &error)) {
            std::cerr << "tarvik-cli: " << error << "\n";
            return exitBadSource;
        }
    }
    TDeviceList list;
    {
        TerminalProgress progress;
        progress.Setup("Scanning drives", "", "", "", "", false, false);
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
    return exitOk;
}

}  // namespace tarvik::cli
