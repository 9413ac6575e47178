// Which file system a source holds, so that a command made for another one says what it
// found and which command reads it instead of listing nothing.
#pragma once

#include "cli/Commands.h"
#include "platform/ByteSource.h"
#include "platform/SourceVolumes.h"

#include <memory>
#include <optional>
#include <string>

namespace tarvik {
class EngineContext;
}

namespace tarvik::cli {

// FAT12, FAT16, FAT32 and exFAT: what the FAT commands (ls, find, save, cat) read.
bool IsFatFileSystem(const std::string& fileSystem);

// Why the FAT commands cannot read SOURCE ("NTFS volume: use ntfs-scan"); nullopt when it
// is a FAT volume or a partitioned disk. A disk's partitions are judged by the drive list,
// which finds FAT partitions past a cut end too: PartitionsWithoutFat says what a disk
// without FAT drives holds instead.
std::optional<std::string> RefusalForFatCommand(const platform::SourceLayout& layout);
std::string PartitionsWithoutFat(const platform::SourceLayout& layout);

// The NTFS volume number `drive` of SOURCE (0-based, in partition-table order among the NTFS
// volumes, as the NTFS window lists them; a source without a partition table is one volume).
// With findDrives enabled the lost-drive search runs first and the NTFS volumes it finds
// follow the listed ones; *searchExit (when given) gets the search's exit code (0, 1 when a
// sector could not be read, 130 interrupted). Null after a message on standard error naming
// what was found instead.
std::unique_ptr<platform::ByteSource> OpenNtfsVolume(EngineContext& engine, const std::string& command, const std::string& path,
                                                     int drive, const FindDrivesOption& findDrives = {},
                                                     int* searchExit = nullptr);

}  // namespace tarvik::cli
