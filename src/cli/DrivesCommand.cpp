// tarvik-cli drives: the logical drives the FAT browser's drive dialog would list for the
// given disks and volume images, with their layout.
#include "cli/Commands.h"

#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "fat/FatDrive.h"
#include "ports/CurrentDialogs.h"
#include "ports/ScopedPort.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

// Message boxes become lines on standard error naming the source.
class StderrDialogs : public UserDialogs {
public:
    std::string source;
    void ShowMessage(MessageKind, const std::string& caption, const std::string& text) override {
        std::cerr << "tarvik-cli: " << source << ": " << caption << ": " << text << "\n";
    }
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
};

const char* fatTypeName(std::uint8_t type) {
    static const char* const names[] = {"none", "FAT12", "FAT16", "FAT32"};
    return type < 4 ? names[type] : "none";
}

}  // namespace

int runDrives(const DrivesOptions& options) {
    StderrDialogs dialogs;
    const ScopedUserDialogs installedDialogs(&dialogs);
    TDeviceList devices;
    TDriveList drives(FatDriveClass());
    int code = exitOk;
    for (const auto& path : options.sources) {
        dialogs.source = path;
        std::string error;
        TDevice* device = AddImageDevice(devices, path, &error);
        if (!device) {
            std::cerr << "tarvik-cli: " << error << "\n";
            code = exitBadSource;
            continue;
        }
        const std::int32_t first = drives.Count();
        drives.DetectDrives(*device);
        if (drives.Count() == first) {
            std::cerr << "tarvik-cli: " << path << ": no FAT drive found\n";
            if (code == exitOk) code = exitSomeFailed;
        }
        for (std::int32_t i = first; i < drives.Count(); ++i) {
            auto* drive = dynamic_cast<TFATdrive*>(drives.Items(i));
            if (!drive) continue;
            const fat::FatLayout& L = drive->Layout;
            const bool opened = drive->Readable();
            if (!opened) {
                std::cerr << "tarvik-cli: " << path << ": drive " << i << " at sector " << drive->StartSector
                          << " cannot be opened\n";
                if (code == exitOk) code = exitSomeFailed;
            }
            const std::string name = DriveDisplayName(*drive, devices);
            if (options.json) {
                const nlohmann::json line = {
                    {"index", i},
                    {"source", path},
                    {"name", name},
                    {"label", drive->Name},
                    {"fat_type", fatTypeName(L.FatType)},
                    {"start_sector", drive->StartSector},
                    {"sector_count", drive->SectorCount},
                    {"total_sectors", L.TotalSectors},
                    {"cluster_size", L.BytesPerCluster},
                    {"cluster_count", L.ClusterCount},
                    {"fat_copies", L.NumberOfFats},
                    {"fat_mode", drive->FatMode},
                    {"opened", opened},
                };
                std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            } else {
                char row[160];
                std::snprintf(row, sizeof row, "%3d  %-5s  start %10u  sectors %10u  cluster %6u  clusters %9u  FATs %u  ",
                              i, fatTypeName(L.FatType), drive->StartSector, drive->SectorCount, L.BytesPerCluster,
                              L.ClusterCount, unsigned(L.NumberOfFats));
                std::cout << row << name << "\n";
            }
        }
    }
    return code;
}

}  // namespace tarvik::cli
