// tarvik-cli probe: the file system, label, serial number and size of each volume of a
// source: the source itself, or each partition of a partitioned disk.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Output.h"

#include "exfat/ExfatLabel.h"
#include "ntfs/BootSector.h"
#include "ntfs/Volume.h"
#include "platform/SourceVolumes.h"
#include "util/PartitionTable.h"
#include "ports/EngineContext.h"

#include <cstdio>
#include <iostream>

namespace tarvik::cli {

namespace {

// As the systems show it: "1A2B-3C4D" for FAT, at least eight hexadecimal digits for NTFS.
std::string serialText(const platform::VolumeInformation& info) {
    if (info.fileSystem == "NTFS") return ntfs::SerialText(info.serialNumber);
    if (info.fileSystem.rfind("FAT", 0) != 0 && info.fileSystem != "exFAT") return "";
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", unsigned(info.serialNumber >> 16) & 0xFFFFu,
                  unsigned(info.serialNumber) & 0xFFFFu);
    return text;
}

}  // namespace

int runProbe(const ProbeOptions& options, EngineContext& engine) {
    int code = exitOk;
    for (const auto& path : options.sources) {
        std::string error;
        const auto layout = platform::readSourceLayout(path, &error);
        if (!layout) {
            std::cerr << "tarvik-cli probe: " << error << "\n";
            code = exitBadSource;
            continue;
        }
        if (layout->partitioned && layout->volumes.empty()) {
            std::cerr << "tarvik-cli probe: " << path << ": a partition table without partitions\n";
            if (code == exitOk) code = exitSomeFailed;
        }
        for (std::size_t i = 0; i < layout->volumes.size(); ++i) {
            const auto& volume = layout->volumes[i];
            platform::VolumeInformation info = volume.info;
            // The NTFS label lives in the $Volume record, not in the boot sector.
            if (info.fileSystem == "NTFS") info.label = ntfs::ReadVolumeLabel(*platform::openVolumeOf(*layout, volume));
            // So does the exFAT label, in its root directory.
            if (info.fileSystem == "exFAT") info.label = exfat::ReadExfatLabel(platform::openVolumeOf(*layout, volume));
            const std::string serial = serialText(info);
            if (options.json) {
                PrintJsonLine({{"source", path},
                               {"volume", layout->partitioned ? nlohmann::ordered_json(i) : nlohmann::ordered_json(nullptr)},
                               {"offset", volume.startByte},
                               {"size", volume.lengthBytes},
                               {"partition_type", layout->partitioned ? nlohmann::ordered_json(volume.mbrType)
                                                                      : nlohmann::ordered_json(nullptr)},
                               {"file_system", StringOrNull(info.fileSystem)},
                               {"label", info.label},
                               {"serial", StringOrNull(serial)}});
            } else {
                std::cout << path;
                if (layout->partitioned) std::cout << " volume " << i << " at byte " << volume.startByte;
                std::cout << ": " << (info.fileSystem.empty() ? "unknown file system" : info.fileSystem) << ", "
                          << volume.lengthBytes << " bytes";
                if (!info.fileSystem.empty()) std::cout << ", label \"" << PrintableText(info.label) << "\"";
                if (!serial.empty()) std::cout << ", SN " << serial;
                std::cout << "\n";
            }
            // A partition whose entry says FAT but whose boot sector is none: what the lost-drive
            // search rebuilds.
            if (info.fileSystem.empty() && layout->partitioned && IsFatPartitionType(volume.mbrType))
                std::cerr << "tarvik-cli probe: " << path << " volume " << i
                          << ": a FAT partition whose boot sector is damaged or gone; tarvik-cli drives "
                          << path << " --find-drives searches it for the volume\n";
            if (info.fileSystem.empty() && code == exitOk) code = exitSomeFailed;
        }
    }
    return code;
}

Subcommand AddProbeCommand(CLI::App& app) {
    auto options = std::make_shared<ProbeOptions>();
    auto* command =
        AddCommand(app, "probe", "Show the file system, label, serial number and size of each volume of a source");
    AddSourceOption(command, options->sources, "Volume or disk image, or block device");
    AddJsonFlag(command, options->json);
    return {command, [options](EngineContext& engine) { return runProbe(*options, engine); }};
}

}  // namespace tarvik::cli
