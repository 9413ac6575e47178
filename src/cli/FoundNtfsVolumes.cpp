/*
 * Turns the NTFS volumes that the lost-drive search finds into what the commands list and open.
 * SearchNtfsVolumes runs the search on an image device, after detecting the FAT drives the
 * partition tables list. It passes the NTFS finds to UnlistedNtfsVolumes, which keeps those that
 * start where no NTFS volume of the source layout starts. OpenFoundNtfsVolume opens a kept volume
 * as a byte slice of the layout's source, and FoundNtfsLabel reads the label through that slice.
 * Sector numbers become byte offsets through the sectorBytes the caller passes; SearchNtfsVolumes
 * reports it as the device's sector size, but at least 512.
 */
#include "cli/FoundNtfsVolumes.h"

#include "cli/Commands.h"
#include "cli/LostDriveRun.h"

#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "fat/FatDrive.h"
#include "ntfs/Volume.h"

#include <algorithm>
#include <iostream>

namespace tarvik::cli {

std::vector<TFoundNtfsVolume> UnlistedNtfsVolumes(const std::vector<TFoundNtfsVolume>& found,
                                                  const platform::SourceLayout& layout, std::uint32_t sectorBytes) {
    std::vector<TFoundNtfsVolume> unlisted;
    for (const TFoundNtfsVolume& volume : found) {
        // The match is made in bytes, so StartSector 2048 with 512-byte sectors is compared with
        // startByte 1,048,576. A listed volume of another file system at the same start does not
        // hide the find, and the finds keep their order.
        const std::uint64_t start = std::uint64_t{volume.StartSector} * sectorBytes;
        const bool listed = std::any_of(layout.volumes.begin(), layout.volumes.end(), [&](const auto& v) {
            return v.startByte == start && v.info.fileSystem == "NTFS";
        });
        if (!listed) unlisted.push_back(volume);
    }
    return unlisted;
}

std::unique_ptr<platform::ByteSource> OpenFoundNtfsVolume(const platform::SourceLayout& layout,
                                                          const TFoundNtfsVolume& volume, std::uint32_t sectorBytes) {
    const std::uint64_t start = std::uint64_t{volume.StartSector} * sectorBytes;
    const std::uint64_t size = layout.source->size();
    // The slice is clipped to the source's end. For example, start 512,000 in a 600,000-byte image
    // gives at most 88,000 bytes, whatever SectorCount says, and a start at or past the end gives
    // an empty slice.
    const std::uint64_t length = std::min(volume.SectorCount * sectorBytes, start < size ? size - start : 0);
    return std::make_unique<platform::SliceSource>(layout.source, start, length);
}

const char* HowFoundNtfs(const TFoundNtfsVolume& volume) {
    return volume.FromBackup() ? "backup boot sector" : "boot sector";
}

std::string FoundNtfsLabel(const platform::SourceLayout& layout, const TFoundNtfsVolume& volume,
                           std::uint32_t sectorBytes) {
    const auto source = OpenFoundNtfsVolume(layout, volume, sectorBytes);
    return ntfs::ReadVolumeLabel(*source);
}

// An unreadable or empty label gives "NONAME (lost)".
std::string FoundNtfsName(const std::string& label) { return (label.empty() ? "NONAME" : label) + " (lost)"; }

std::optional<std::vector<TFoundNtfsVolume>> SearchNtfsVolumes(EngineContext& engine, const std::string& command, const std::string& path,
                                                               const platform::SourceLayout& layout,
                                                               const std::string& sectors, std::uint32_t* sectorBytes,
                                                               int* exitCode) {
    std::string error;
    TDeviceList devices(engine);
    TDevice* device = AddImageDevice(devices, path, &error);
    if (!device) {
        std::cerr << "tarvik-cli " << command << ": " << error << "\n";
        *exitCode = exitBadSource;
        return std::nullopt;
    }
    // The FAT drives the tables list keep the search from taking their boot sectors for lost ones.
    TDriveList drives(FatDriveClass());
    drives.DetectDrives(*device);
    const auto result = RunLostDriveSearch(*device, drives, path, sectors, &error);
    if (!result) {
        std::cerr << "tarvik-cli " << command << ": " << path << ": " << error << "\n";
        *exitCode = exitBadSource;
        return std::nullopt;
    }
    // A cancelled search returns no volumes, even ones already found, and sets exit code 130.
    if (result->End == TLostDriveSearchEnd::Cancelled) {
        *exitCode = exitInterrupted;
        return std::nullopt;
    }
    *exitCode = ExitCodeOf(*result);
    *sectorBytes = std::max<std::uint32_t>(device->BytesPerSector, 512);
    return UnlistedNtfsVolumes(result->NtfsVolumes, layout, *sectorBytes);
}

}  // namespace tarvik::cli
