// tarvik-cli find-drives: the FAT and exFAT volumes that no partition table points to any
// more, as the drive dialog's "Find logical drives..." finds them: boot sectors where no listed
// drive starts, and volumes that the sector analyser rebuilds from their FAT copies and folders.
// A FAT32 backup boot sector whose volume a listed or found drive already starts is a row
// "backup boot sector of drive N" (JSON: kind backup_boot_sector, with drive N). NTFS volumes
// found by their boot sectors or backup boot sectors that the source does not list are rows
// of type NTFS, numbered as ntfs-scan --find-drives --drive counts them (JSON: kind
// found_ntfs_volume).
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FoundNtfsVolumes.h"
#include "cli/LostDriveRun.h"
#include "cli/Output.h"

#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "devices/LostDriveSearch.h"
#include "exfat/ExfatDrive.h"
#include "fat/FatDrive.h"
#include "platform/SourceVolumes.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace tarvik::cli {

namespace {

// The notices of a boot sector that cannot be decoded are the drive's own business here:
// each found drive says whether it opened.
class QuietDialogs : public UserDialogs {
public:
    void ShowMessage(MessageKind, const std::string&, const std::string&) override {}
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
};

const char* fatTypeName(std::uint8_t type) {
    static const char* const names[] = {"none", "FAT12", "FAT16", "FAT32"};
    return type < 4 ? names[type] : "none";
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// What a found drive's row says of it, FAT or exFAT: its size in the device's sectors, as
// the start (a volume of 4,096-byte sectors on an image of 512-byte ones spans eight times its
// own count), type, label and whether it opened.
struct FoundRow {
    std::uint64_t sectors = 0;
    const char* type = "none";
    std::string label;
    bool opened = false;
};

std::optional<FoundRow> describeFound(TCustomDrive* item) {
    if (const auto* drive = FatDriveOf(item)) {
        const fat::FatLayout& L = drive->Layout;
        return FoundRow{std::uint64_t(L.TotalSectors) * drive->SectorScale(), fatTypeName(L.FatType), trimmed(L.Label),
                        drive->Readable()};
    }
    if (const auto* drive = ExfatDriveOf(item)) {
        const std::uint32_t deviceBytes = std::max<std::uint32_t>(drive->Device->BytesPerSector, 512);
        const std::uint64_t scale = drive->Readable() ? std::max<std::uint32_t>(drive->Layout.bytesPerSector() / deviceBytes, 1) : 0;
        return FoundRow{drive->Layout.volumeLength * scale, "exFAT", drive->Label, drive->Readable()};
    }
    return std::nullopt;
}

}  // namespace

int runFindDrives(const FindDrivesOptions& options, EngineContext& engine) {
    QuietDialogs dialogs;
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &dialogs);
    std::string error;
    // A source that cannot be read at all is named before the search.
    const auto layout = platform::readSourceLayout(options.source, &error);
    if (!layout) {
        std::cerr << "tarvik-cli find-drives: " << error << "\n";
        return exitBadSource;
    }
    TDeviceList devices(engine);
    TDevice* device = AddImageDevice(devices, options.source, &error);
    if (!device) {
        std::cerr << "tarvik-cli find-drives: " << error << "\n";
        return exitBadSource;
    }
    TDriveList drives(FatDriveClass(), ExfatDriveClass());
    // The drives the partition tables list: the search adds none where one of them starts.
    drives.DetectDrives(*device);
    const std::int32_t listed = drives.Count();
    const auto result = RunLostDriveSearch(*device, drives, options.source, options.sectors, &error);
    if (!result) {
        std::cerr << "tarvik-cli find-drives: " << options.source << ": " << error << "\n";
        return exitBadSource;
    }
    if (!options.json && ::isatty(STDOUT_FILENO) == 1)
        std::printf("%3s  %12s  %12s  %-5s  %-11s  %s\n", "IDX", "START", "SECTORS", "TYPE", "FOUND BY", "NAME");
    for (std::int32_t i = listed; i < drives.Count(); ++i) {
        const auto found = describeFound(drives.Items(i));
        if (!found) continue;
        const TCustomDrive& drive = *drives.Items(i);
        const std::string name = DriveDisplayName(drive, devices);
        if (options.json) {
            PrintJsonLine({{"kind", "found_drive"},
                           {"index", i},
                           {"source", options.source},
                           {"start_sector", drive.StartSector},
                           {"sector_count", found->sectors},
                           {"fat_type", found->type},
                           {"label", found->label},
                           {"found_by", HowFound(drive)},
                           {"name", name},
                           {"opened", found->opened}});
        } else {
            char row[96];
            std::snprintf(row, sizeof row, "%3d  %12u  %12llu  %-5s  %-11s  ", i, drive.StartSector,
                          static_cast<unsigned long long>(found->sectors), found->type, HowFound(drive));
            std::cout << row << PrintableText(name) << "\n";
        }
    }
    // NTFS volumes that the source does not list, numbered as ntfs-scan --find-drives --drive
    // counts them: after the NTFS volumes that it lists.
    const std::uint32_t sectorBytes = std::max<std::uint32_t>(device->BytesPerSector, 512);
    const auto ntfsVolumes = UnlistedNtfsVolumes(result->NtfsVolumes, *layout, sectorBytes);
    const auto listedNtfs = static_cast<std::size_t>(std::count_if(
        layout->volumes.begin(), layout->volumes.end(), [](const auto& v) { return v.info.fileSystem == "NTFS"; }));
    for (std::size_t i = 0; i < ntfsVolumes.size(); ++i) {
        const TFoundNtfsVolume& volume = ntfsVolumes[i];
        const std::string label = FoundNtfsLabel(*layout, volume, sectorBytes);
        const std::string name = FoundNtfsName(label) + "   on " + devices.GetName(devices.IndexOf(device), false);
        if (options.json) {
            PrintJsonLine({{"kind", "found_ntfs_volume"},
                           {"index", listedNtfs + i},
                           {"source", options.source},
                           {"start_sector", volume.StartSector},
                           {"sector_count", volume.SectorCount},
                           {"boot_sector", volume.BootSector},
                           {"label", label},
                           {"found_by", HowFoundNtfs(volume)},
                           {"name", name}});
        } else {
            char row[96];
            std::snprintf(row, sizeof row, "%3zu  %12u  %12llu  %-5s  %-11s  ", listedNtfs + i, volume.StartSector,
                          static_cast<unsigned long long>(volume.SectorCount), "NTFS", HowFoundNtfs(volume));
            std::cout << row << PrintableText(name) << "\n";
        }
    }
    // A backup boot sector of a drive above is no drive of its own: one row that names the drive.
    for (const TBackupBootSector& backup : result->Backups) {
        const auto owner = describeFound(drives.Items(backup.Drive));
        const std::uint64_t total = owner ? owner->sectors : 0;
        const char* type = owner ? owner->type : "none";
        if (options.json) {
            PrintJsonLine({{"kind", "backup_boot_sector"},
                           {"source", options.source},
                           {"sector", backup.Sector},
                           {"volume_start", backup.VolumeStart},
                           {"drive", backup.Drive},
                           {"text", BackupBootSectorText(backup)}});
        } else {
            char row[96];
            std::snprintf(row, sizeof row, "%3s  %12u  %12llu  %-5s  %-11s  ", "-", backup.Sector,
                          static_cast<unsigned long long>(total), type, "backup");
            std::cout << row << BackupBootSectorText(backup) << "\n";
        }
    }
    std::fflush(stdout);
    // The NTFS volumes that a partition entry still names were counted by the search, not listed here.
    const std::size_t found = result->Found - (result->NtfsVolumes.size() - ntfsVolumes.size());
    std::cerr << "tarvik-cli find-drives: " << found << " drive(s) found in " << result->SectorsExamined
              << " sector(s)";
    if (!result->Backups.empty())
        std::cerr << ", " << result->Backups.size() << " backup boot sector(s) of drives already listed";
    if (listed > 0)
        std::cerr << "; the " << listed << " drive(s) that the source lists come first (--drive 0 to " << listed - 1
                  << ")";
    if (!ntfsVolumes.empty()) std::cerr << "; NTFS volumes open with ntfs-scan --find-drives --drive N";
    std::cerr << "\n";
    return ExitCodeOf(*result);
}

Subcommand AddFindDrivesCommand(CLI::App& app) {
    auto options = std::make_shared<FindDrivesOptions>();
    auto* command =
        AddCommand(app, "find-drives",
                   "Search a disk for lost FAT drives: boot sectors no partition entry points to, and volumes "
                   "rebuilt from their FAT copies and folders when the boot sector is gone; and for lost NTFS "
                   "volumes by their boot sectors or backup boot sectors");
    AddSourceOption(command, options->source);
    AddOption(command, "--sectors", options->sectors,
              "Only the sectors FIRST:LAST (both included; default: every sector)");
    AddJsonFlag(command, options->json);
    return {command, [options](EngineContext& engine) { return runFindDrives(*options, engine); }};
}

}  // namespace tarvik::cli
