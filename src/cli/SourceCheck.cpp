#include "cli/SourceCheck.h"

#include "cli/FoundNtfsVolumes.h"

#include <iostream>

namespace tarvik::cli {

namespace {

std::string nameOrUnknown(const std::string& fileSystem) {
    return fileSystem.empty() ? "unknown file system" : fileSystem;
}

// "FAT16, NTFS, unknown file system": what the partitions of a disk hold.
std::string partitionFileSystems(const platform::SourceLayout& layout) {
    std::string text;
    for (const auto& volume : layout.volumes)
        text += (text.empty() ? "" : ", ") + nameOrUnknown(volume.info.fileSystem);
    return text.empty() ? "no partitions" : text;
}

}  // namespace

bool IsFatFileSystem(const std::string& fileSystem) {
    return fileSystem == "FAT12" || fileSystem == "FAT16" || fileSystem == "FAT32" || fileSystem == "exFAT";
}

namespace {

bool anyFat(const platform::SourceLayout& layout) {
    for (const auto& volume : layout.volumes)
        if (IsFatFileSystem(volume.info.fileSystem)) return true;
    return false;
}

}  // namespace

std::optional<std::string> RefusalForFatCommand(const platform::SourceLayout& layout) {
    if (layout.partitioned) return std::nullopt;
    const std::string& found = layout.volumes.front().info.fileSystem;
    if (IsFatFileSystem(found)) return std::nullopt;
    if (found == "NTFS") return std::string("NTFS volume: use ntfs-scan");
    return found.empty() ? std::string("no FAT file system found (neither a FAT volume nor a partitioned disk)")
                         : found + " volume, not FAT";
}

std::string PartitionsWithoutFat(const platform::SourceLayout& layout) {
    bool ntfs = false;
    for (const auto& volume : layout.volumes) ntfs = ntfs || volume.info.fileSystem == "NTFS";
    return "partitioned disk without a FAT volume (partitions: " + partitionFileSystems(layout) + ")" +
           (ntfs ? ": use ntfs-scan --drive N" : "");
}

std::unique_ptr<platform::ByteSource> OpenNtfsVolume(EngineContext& engine, const std::string& command, const std::string& path,
                                                     int drive, const FindDrivesOption& findDrives, int* searchExit) {
    const auto refuse = [&](const std::string& why) {
        std::cerr << "tarvik-cli " << command << ": " << path << ": " << why << "\n";
        return nullptr;
    };
    std::string error;
    const auto layout = platform::readSourceLayout(path, &error);
    if (!layout) {
        std::cerr << "tarvik-cli " << command << ": " << error << "\n";
        return nullptr;
    }
    std::vector<const platform::SourceVolume*> ntfs;
    for (const auto& volume : layout->volumes)
        if (volume.info.fileSystem == "NTFS") ntfs.push_back(&volume);
    if (findDrives.enabled) {
        int code = exitOk;
        std::uint32_t sectorBytes = 512;
        const auto found = SearchNtfsVolumes(engine, command, path, *layout, findDrives.sectors, &sectorBytes, &code);
        if (searchExit) *searchExit = code;
        if (!found) return nullptr;
        const std::size_t total = ntfs.size() + found->size();
        if (drive < 0 || static_cast<std::size_t>(drive) >= total)
            return refuse(total == 0 ? std::string("no NTFS volume found, nor a lost one")
                                     : "there is no NTFS volume " + std::to_string(drive) + " (the source has " +
                                           std::to_string(ntfs.size()) + " and the search found " +
                                           std::to_string(found->size()) + ", numbered from 0 in that order)");
        if (static_cast<std::size_t>(drive) < ntfs.size())
            return platform::openVolumeOf(*layout, *ntfs[static_cast<std::size_t>(drive)]);
        return OpenFoundNtfsVolume(*layout, (*found)[static_cast<std::size_t>(drive) - ntfs.size()], sectorBytes);
    }
    if (ntfs.empty()) {
        if (layout->partitioned)
            return refuse("partitioned disk without an NTFS volume (partitions: " + partitionFileSystems(*layout) +
                          ")" + (anyFat(*layout) ? ": use drives and ls" : "; --find-drives searches it for lost ones"));
        const std::string& found = layout->volumes.front().info.fileSystem;
        if (IsFatFileSystem(found)) return refuse(found + " volume: use ls, find, save or cat");
        return refuse(found.empty() ? "not an NTFS volume (no known file system found)" : found + " volume, not NTFS");
    }
    if (drive < 0 || static_cast<std::size_t>(drive) >= ntfs.size())
        return refuse("there is no NTFS volume " + std::to_string(drive) + " (the source has " +
                      std::to_string(ntfs.size()) + ", numbered from 0)");
    return platform::openVolumeOf(*layout, *ntfs[static_cast<std::size_t>(drive)]);
}

}  // namespace tarvik::cli
