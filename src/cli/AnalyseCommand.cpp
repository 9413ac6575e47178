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
#include "fat/FatAnalyser.h"
#include "fat/FatDrive.h"
#include "fat/SectorFindings.h"
#include "ports/EngineContext.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

namespace tarvik::cli {

namespace {

// Keys in the order they are written: the sector first, then its kind.
using json = nlohmann::ordered_json;

// The only sector size analysed: runAnalyse refuses any other, so that sector i of a read starts
// at byte i * 512 of the buffer.
constexpr std::uint32_t kSectorBytes = 512;
// Sectors classified per read. The buffer also holds the type window that follows them, so a read
// spans up to 256 + kTypeWindowSectors - 1 sectors.
constexpr std::uint16_t kSectorsPerRead = 256;
using fat::kTypeWindowSectors;

// Any type other than FAT12 or FAT16 is printed as 32.
int fatBits(std::uint8_t type) { return type == fat::ftFat12 ? 12 : type == fat::ftFat16 ? 16 : 32; }

// The text line of each finding.
std::string describe(const fat::BootSectorFinding& f) {
    // BackupOf holds a sector only for a backup boot sector; the line then names the start of the
    // volume it copies.
    return f.BackupOf ? "boot sector, backup copy of the volume at sector " + std::to_string(*f.BackupOf)
                      : "boot sector";
}
// For a FAT16 match with IsFirst set and MaxCluster 1000, the line reads "FAT16 sector, starts a
// FAT, largest cluster 1000".
std::string describe(const fat::FatSectorFinding& f) {
    return "FAT" + std::to_string(fatBits(f.Match.FatType)) + " sector" + (f.Match.IsFirst ? ", starts a FAT" : "") +
           ", largest cluster " + std::to_string(f.Match.MaxCluster);
}
std::string describe(const fat::FolderStartFinding& f) {
    return "folder start, \".\" names cluster " + std::to_string(f.DotCluster);
}
std::string describe(const fat::DirectorySectorFinding& f) {
    return std::string("directory sector") + (f.RootCandidate ? ", root folder candidate" : "");
}
std::string describe(const fat::FileStartFinding& f) {
    // Stream types are reported only at the first sector of a run of matches.
    return "file start: " + f.File.Extension +
           (f.File.Stream ? " (stream, found all along the file: the first of a run)" : "");
}
std::string describe(const fat::RebuiltVolumeFinding& f) {
    return "rebuilt volume without boot sector: FAT from sector " + std::to_string(f.FatStart) + ", " +
           std::to_string(f.FatCopies) + " FAT copies of " + std::to_string(f.FatSize) + " sectors, " +
           std::to_string(f.SectorsPerCluster) + " sectors per cluster, data from sector " +
           std::to_string(f.DataStart) + ", root folder at cluster " + std::to_string(f.RootCluster);
}

// The JSON fields of each finding, after the sector.
void addFields(json& out, const fat::BootSectorFinding& f) {
    out["kind"] = "boot_sector";
    // backup_of is left out for a boot sector that is not a backup, so its absence marks a primary
    // one.
    if (f.BackupOf) out["backup_of"] = *f.BackupOf;
}
void addFields(json& out, const fat::FatSectorFinding& f) {
    out["kind"] = "fat_sector";
    out["fat_type"] = fatBits(f.Match.FatType);
    out["starts_fat"] = f.Match.IsFirst;
    out["max_cluster"] = f.Match.MaxCluster;
}
void addFields(json& out, const fat::FolderStartFinding& f) {
    out["kind"] = "folder_start";
    out["dot_cluster"] = f.DotCluster;
}
void addFields(json& out, const fat::DirectorySectorFinding& f) {
    out["kind"] = "directory_sector";
    out["root_candidate"] = f.RootCandidate;
}
void addFields(json& out, const fat::FileStartFinding& f) {
    out["kind"] = "file_start";
    out["extension"] = f.File.Extension;
    out["stream"] = f.File.Stream;
}
void addFields(json& out, const fat::RebuiltVolumeFinding& f) {
    // The JSON kind is "rebuilt_drive", while the text line calls it a volume. Scripts must match
    // this kind string.
    out["kind"] = "rebuilt_drive";
    out["fat_start"] = f.FatStart;
    out["fat_copies"] = f.FatCopies;
    out["fat_size"] = f.FatSize;
    out["sectors_per_cluster"] = f.SectorsPerCluster;
    out["data_start"] = f.DataStart;
    out["root_cluster"] = f.RootCluster;
    out["name"] = f.Name;
}

// std::visit picks the overload for the variant's alternative. Every alternative of SectorFinding
// therefore needs both a describe and an addFields, or this does not compile.
void print(std::uint32_t sector, const fat::SectorFinding& finding, bool asJson) {
    if (asJson) {
        json out = {{"sector", sector}};
        std::visit([&](const auto& f) { addFields(out, f); }, finding);
        // Compact, one object per line. The replace handler puts replacement characters in place
        // of invalid UTF-8 in names or extensions instead of throwing.
        std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    } else {
        const std::string text = std::visit([](const auto& f) { return describe(f); }, finding);
        // The sector is right-aligned in ten columns, which fits any 32-bit number.
        std::printf("%10u  %s\n", sector, text.c_str());
    }
}

}  // namespace

// Opens the source and checks its sector size and range. It then reads the range in chunks,
// classifying each sector and feeding it to the analyser, which may rebuild a volume. It returns
// 130 when interrupted, 1 when any sector was unreadable, 0 otherwise, and 2 when the source
// cannot be used.
int runAnalyse(const AnalyseOptions& options, EngineContext& engine) {
    TDeviceList devices(engine);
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
    // An empty --sectors takes every sector of the device; the range is checked against
    // TotalSectors.
    if (!ParseSectorRange(options.sectors, device->TotalSectors, range, &error)) {
        std::cerr << "tarvik-cli: " << options.source << ": " << error << "\n";
        return exitBadSource;
    }
    // Collects the volumes the analyser rebuilds during the scan; each new one is the list's last
    // item.
    TDriveList rebuilt{FatDriveClass()};
    TFATAnalyser analyser;
    // BeginScan comes before the first AnalyseSector and EndScan after the last, also after an
    // interrupt.
    analyser.BeginScan(*device, rebuilt);
    TerminalProgress progress;
    // The range is inclusive: --sectors 100:199 gives a maximum of 100.
    progress.Maximum = range.last - range.first + 1;
    progress.Setup({.Caption = "Analysing sectors", .Line1 = options.source, .Bar = ProgressBar::WithTimeLeft});
    progress.Show();
    interruptFlag();

    // Room for one chunk plus the type window of its last sector.
    std::vector<std::uint8_t> buffer(std::size_t(kSectorsPerRead + kTypeWindowSectors) * kSectorBytes);
    std::uint32_t unreadable = 0;
    fat::SectorClassifier classifier;
    // The interrupt is checked once per chunk, so up to 256 more sectors are handled after Ctrl-C.
    for (std::uint64_t at = range.first; at <= range.last && !interruptFlag().load();) {
        // For range 0:299 and a window of W sectors, the first chunk has count 256 and withWindow
        // 256 + W - 1. The second starts at 256 with count 44 and withWindow 44, capped by the
        // range's end, so the last sectors get windows shorter than W.
        const auto count = static_cast<std::uint16_t>(std::min<std::uint64_t>(kSectorsPerRead, range.last - at + 1));
        // The type window of the chunk's last sectors reaches into the next chunk.
        const auto withWindow = static_cast<std::uint16_t>(
            std::min<std::uint64_t>(count + kTypeWindowSectors - 1, range.last - at + 1));
        const auto sector0 = static_cast<std::uint32_t>(at);
        // On failure the buffer's contents are not relied on; each sector is read again below.
        const bool wholeRead = device->ReadSectors(sector0, withWindow, false, buffer);
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint32_t sector = sector0 + i;
            // The window runs from sector i over up to kTypeWindowSectors sectors, shrinking near
            // the end of the read: at i = withWindow - 1 it is one sector.
            std::span<std::uint8_t> window(buffer.data() + std::size_t(i) * kSectorBytes,
                                           std::size_t(std::min<int>(kTypeWindowSectors, withWindow - i)) * kSectorBytes);
            // After a failed run, each sector is read alone, so that one bad sector costs only itself.
            if (!wholeRead) {
                // Only the sector itself is read again, so after a failed run the type check sees
                // a one-sector window.
                window = window.first(kSectorBytes);
                if (!device->ReadSectors(sector, 1, false, window)) {
                    std::cerr << "tarvik-cli: " << options.source << ": sector " << sector << " cannot be read\n";
                    // An unreadable sector is neither classified nor analysed, and it turns the
                    // exit code to 1.
                    ++unreadable;
                    continue;
                }
            }
            // One classifier serves the whole scan, fed sectors in ascending order across chunk
            // boundaries. Sectors that are nothing print no line.
            if (const auto found = classifier.Classify(*device, analyser, sector, window)) print(sector, *found, options.json);
            // The analyser sees only the sector itself, without the window. True means it has just
            // rebuilt a volume, now the last item of rebuilt.
            if (analyser.AnalyseSector(*device, sector, window.first(kSectorBytes))) {
                auto* drive = FatDriveOf(rebuilt.Items(rebuilt.Count() - 1));
                // When the last item is not a FAT drive, nothing is printed.
                if (drive) print(sector, fat::RebuiltVolumeOf(*drive), options.json);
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
    // An interrupt wins over unreadable sectors.
    if (interruptFlag().load()) return exitInterrupted;
    return unreadable > 0 ? exitSomeFailed : exitOk;
}

Subcommand AddAnalyseCommand(CLI::App& app) {
    // Shared so that the parser can write into the options and the run callback can still read
    // them after this function returns.
    auto options = std::make_shared<AnalyseOptions>();
    auto* command =
        AddCommand(app, "analyse",
                   "Show what each sector holds when no structure can be trusted (boot, FAT and folder "
                   "sectors, starts of known file types) and the volumes rebuilt without their boot sector");
    AddSourceOption(command, options->source);
    AddOption(command, "--sectors", options->sectors, "Only the sectors FIRST:LAST (both included)");
    AddJsonFlag(command, options->json);
    return {command, [options](EngineContext& engine) { return runAnalyse(*options, engine); }};
}

}  // namespace tarvik::cli
