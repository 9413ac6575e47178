// tarvik-cli analyse: what each sector of a source holds as the sector analyser sees it when
// no structure can be trusted (boot sectors, FAT sectors, folder sectors, folder starts, root
// folder candidates, starts of files of a known type), and the volumes it rebuilds from FAT
// copies and folders when their boot sector is gone. One line per sector that is something; a
// FAT32 backup boot sector names the start of its volume (JSON: backup_of).
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/RangeOption.h"
#include "cli/TerminalProgress.h"

#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "fat/FatDrive.h"
#include "fat/FileType.h"
#include "fat/SectorTests.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

namespace tarvik::cli {

namespace {

// Keys in the order they are written: the sector first, then its kind.
using json = nlohmann::ordered_json;

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint16_t kSectorsPerRead = 256;
// File types are looked for in the bytes from a sector on as far as a cluster of 4 KiB would
// reach, as the searches look at clusters: a lone sector holds too few MP3 frames to tell
// them from chance.
constexpr std::uint16_t kTypeWindowSectors = 8;
// Before a volume is known, the folder test takes any cluster number and any size.
constexpr std::uint32_t kAnyClusterCount = 4294967294u;

int fatBits(std::uint8_t type) { return type == fat::ftFat12 ? 12 : type == fat::ftFat16 ? 16 : 32; }

// Where the last stream hit was, so that a stream file gives one line, not one per sector.
struct StreamRun {
    std::optional<std::uint32_t> lastHit;
    // A gap shorter than a type window still belongs to the run: a window that meets a sync
    // pattern inside the audio before a frame misses, the next one hits again.
    bool continues(std::uint32_t sector) const { return lastHit && sector - *lastHit <= kTypeWindowSectors; }
};

// What one sector is, the first finding in this order naming it; the sector is the first 512
// bytes of window.
std::optional<json> classify(TDevice& device, std::uint32_t sector, std::span<const std::uint8_t> window,
                             StreamRun& run, const TFATAnalyser& analyser) {
    const auto s = window.first(kSectorBytes);
    if (fat::IsBootSector(s)) {
        // A FAT32 volume's backup copy names the start of its volume.
        const std::uint32_t distance = analyser.BackupBootSectorDistance(device, sector, s);
        if (distance == 0) return json{{"kind", "boot_sector"}};
        return json{{"kind", "boot_sector"}, {"backup_of", sector - distance}};
    }
    fat::FatSectorMatch fatMatch;
    if (fat::IsFatSector(s, fatMatch))
        return json{{"kind", "fat_sector"},
                    {"fat_type", fatBits(fatMatch.FatType)},
                    {"starts_fat", fatMatch.IsFirst},
                    {"max_cluster", fatMatch.MaxCluster}};
    std::uint32_t dotCluster = 0;
    if (analyser.ParseDotEntries(s, dotCluster)) return json{{"kind", "folder_start"}, {"dot_cluster", dotCluster}};
    if (fat::CheckDirectoryEntries(s, kAnyClusterCount * 128u, kAnyClusterCount))
        return json{{"kind", "directory_sector"}, {"root_candidate", fat::BufferHasSingleVolumeLabel(s)}};
    std::string extension;
    std::uint8_t code = 0;
    if (!fat::DetectFileType(window, extension, code)) return std::nullopt;
    // A stream type is found all along its file: only the first of a run is shown.
    if (code == fat::kStreamHit) {
        const bool shown = run.continues(sector);
        run.lastHit = sector;
        if (shown) return std::nullopt;
    }
    return json{{"kind", "file_start"}, {"extension", extension}, {"stream", code == fat::kStreamHit}};
}

std::string describe(const json& line) {
    const std::string kind = line["kind"];
    if (kind == "boot_sector")
        return line.contains("backup_of")
                   ? "boot sector, backup copy of the volume at sector " + std::to_string(line["backup_of"].get<std::uint32_t>())
                   : "boot sector";
    if (kind == "fat_sector")
        return "FAT" + std::to_string(line["fat_type"].get<int>()) + " sector" + (line["starts_fat"].get<bool>() ? ", starts a FAT" : "") + ", largest cluster " +
               std::to_string(line["max_cluster"].get<std::uint32_t>());
    if (kind == "folder_start")
        return "folder start, \".\" names cluster " + std::to_string(line["dot_cluster"].get<std::uint32_t>());
    if (kind == "directory_sector")
        return std::string("directory sector") + (line["root_candidate"].get<bool>() ? ", root folder candidate" : "");
    if (kind == "file_start")
        return "file start: " + line["extension"].get<std::string>() +
               (line["stream"].get<bool>() ? " (stream, found all along the file: the first of a run)" : "");
    return "rebuilt volume without boot sector: FAT from sector " + std::to_string(line["fat_start"].get<std::uint32_t>()) +
           ", " + std::to_string(line["fat_copies"].get<int>()) + " FAT copies of " +
           std::to_string(line["fat_size"].get<std::uint32_t>()) + " sectors, " +
           std::to_string(line["sectors_per_cluster"].get<int>()) + " sectors per cluster, data from sector " +
           std::to_string(line["data_start"].get<std::uint32_t>()) + ", root folder at cluster " +
           std::to_string(line["root_cluster"].get<std::uint32_t>());
}

void print(std::uint32_t sector, json line, bool asJson) {
    if (asJson) {
        json out = {{"sector", sector}};
        out.update(line);
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    } else {
        std::printf("%10u  %s\n", sector, describe(line).c_str());
    }
}

json rebuiltLine(const TFATdrive& drive) {
    const fat::FatLayout& L = drive.Layout;
    return {{"kind", "rebuilt_drive"},
            {"fat_start", drive.StartSector + L.ReservedSectors},
            {"fat_copies", L.NumberOfFats},
            {"fat_size", L.FatSize},
            {"sectors_per_cluster", L.SectorsPerCluster},
            {"data_start", drive.StartSector + L.FirstDataSector},
            {"root_cluster", L.RootCluster},
            {"name", drive.Name}};
}

}  // namespace

int runAnalyse(const AnalyseOptions& options) {
    TDeviceList devices;
    std::string error;
    TDevice* device = AddImageDevice(devices, options.source, &error);
    if (!device) {
        std::cerr << "tarvik-cli: " << error << "\n";
        return exitBadSource;
    }
    if (device->BytesPerSector != kSectorBytes) {
        std::cerr << "tarvik-cli: " << options.source << ": " << device->BytesPerSector
                  << "-byte sectors; only 512-byte sectors are analysed\n";
        return exitBadSource;
    }
    NumberRange range;
    if (!ParseSectorRange(options.sectors, device->TotalSectors, range, &error)) {
        std::cerr << "tarvik-cli: " << options.source << ": " << error << "\n";
        return exitBadSource;
    }
    TDriveList rebuilt{FatDriveClass()};
    TFATAnalyser analyser;
    analyser.BeginScan(*device, rebuilt);
    TerminalProgress progress;
    progress.Maximum = range.last - range.first + 1;
    progress.Setup("Analysing sectors", options.source, "", "", "", true, true);
    progress.Show();
    interruptFlag();

    std::vector<std::uint8_t> buffer(std::size_t(kSectorsPerRead + kTypeWindowSectors) * kSectorBytes);
    std::uint32_t unreadable = 0;
    StreamRun streamRun;
    for (std::uint64_t at = range.first; at <= range.last && !interruptFlag().load();) {
        const auto count = static_cast<std::uint16_t>(std::min<std::uint64_t>(kSectorsPerRead, range.last - at + 1));
        // The type window of the chunk's last sectors reaches into the next chunk.
        const auto withWindow = static_cast<std::uint16_t>(
            std::min<std::uint64_t>(count + kTypeWindowSectors - 1, range.last - at + 1));
        const auto sector0 = static_cast<std::uint32_t>(at);
        const bool wholeRead = device->ReadSectors(sector0, withWindow, false, buffer);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint32_t sector = sector0 + i;
            std::span<std::uint8_t> window(buffer.data() + std::size_t(i) * kSectorBytes,
                                           std::size_t(std::min<int>(kTypeWindowSectors, withWindow - i)) * kSectorBytes);
            // After a failed run, each sector is read alone, so that one bad sector costs only itself.
            if (!wholeRead) {
                window = window.first(kSectorBytes);
                if (!device->ReadSectors(sector, 1, false, window)) {
                    std::cerr << "tarvik-cli: " << options.source << ": sector " << sector << " cannot be read\n";
                    ++unreadable;
                    continue;
                }
            }
            if (auto line = classify(*device, sector, window, streamRun, analyser)) print(sector, *line, options.json);
            if (analyser.AnalyseSector(*device, sector, window.first(kSectorBytes))) {
                auto* drive = dynamic_cast<TFATdrive*>(rebuilt.Items(rebuilt.Count() - 1));
                if (drive) print(sector, rebuiltLine(*drive), options.json);
            }
        }
        at += count;
        progress.Step = count;
        progress.StepIt();
    }
    analyser.EndScan();
    progress.Hide();
    progress.finish();
    std::fflush(stdout);
    if (interruptFlag().load()) return exitInterrupted;
    return unreadable > 0 ? exitSomeFailed : exitOk;
}

Subcommand AddAnalyseCommand(CLI::App& app) {
    auto options = std::make_shared<AnalyseOptions>();
    auto* command =
        AddCommand(app, "analyse",
                   "Show what each sector holds when no structure can be trusted (boot, FAT and folder "
                   "sectors, starts of known file types) and the volumes rebuilt without their boot sector");
    AddSourceOption(command, options->source);
    AddOption(command, "--sectors", options->sectors, "Only the sectors FIRST:LAST (both included)");
    AddJsonFlag(command, options->json);
    return {command, [options] { return runAnalyse(*options); }};
}

}  // namespace tarvik::cli
