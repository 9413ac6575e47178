// tarvik-cli drives: the logical drives the FAT browser's drive dialog would list for the
// given disks and volume images, with their layout.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "exfat/ExfatDrive.h"
#include "cli/LostDriveRun.h"
#include "cli/Output.h"
#include "cli/SourceCheck.h"

#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/ImageDevices.h"
#include "fat/FatDrive.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"

#include "platform/SourceVolumes.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <vector>
#include <iostream>
#include <unistd.h>

namespace tarvik::cli {

namespace {

// Message boxes become lines on standard error naming the source.
class StderrDialogs : public UserDialogs {
public:
    // The path of the source being read; runDrives sets it before each source, so every message it
    // prints names the right source.
    std::string source;
    void ShowMessage(MessageKind, const std::string& caption, const std::string& text) override {
        std::cerr << "tarvik-cli: " << source << ": " << caption << ": " << text << "\n";
    }
    // Both kinds of question are answered No without asking, so a scan never waits for input.
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
};

// Stretches of at most this size between partitions are alignment, not room for one.
constexpr std::uint64_t kShownUnallocated = 1 << 20;

// Strips trailing spaces only, so a label of "DATA   " becomes "DATA"; spaces at the start or
// inside the label are kept.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A row that is no FAT drive: a partition of another file system (fileSystem its name, "?"
// when unknown) or an unallocated stretch (fileSystem "").
struct OtherRow {
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    std::string fileSystem;
};

// In JSON, a free stretch has no file_system key and an unknown file system ("?") is written as
// null; in the table, TYPE shows at most five letters of the name and the FAT-only columns show
// dashes.
void printOther(const OtherRow& row, const std::string& source, bool json) {
    const bool free = row.fileSystem.empty();
    if (json) {
        nlohmann::ordered_json line = {{"kind", free ? "unallocated" : "other_volume"}, {"source", source}};
        if (!free) line["file_system"] = row.fileSystem == "?" ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(row.fileSystem);
        line["start_sector"] = row.start;
        line["sector_count"] = row.count;
        PrintJsonLine(line);
        return;
    }
    // NTFS gets its own note because another command reads it; every other file system is only
    // named as not FAT.
    const std::string what = free ? "(unallocated)"
                             : row.fileSystem == "NTFS" ? "(NTFS: ntfs-scan reads it)"
                                                        : "(" + row.fileSystem + ", not FAT)";
    std::printf("%3s  %-5s  %12llu  %12llu  %8s  %10s  %4s  %s\n", "-", free ? "-" : row.fileSystem.substr(0, 5).c_str(),
                static_cast<unsigned long long>(row.start), static_cast<unsigned long long>(row.count), "-", "-", "-",
                what.c_str());
}

// FatType values 0 to 3 map to names, and any larger value reads "none" instead of indexing past
// the table.
const char* fatTypeName(std::uint8_t type) {
    static const char* const names[] = {"none", "FAT12", "FAT16", "FAT32"};
    return type < 4 ? names[type] : "none";
}

// An exFAT drive's row: its type "exFAT", one FAT, read as its entries say. False when it
// could not be opened (the reason on standard error).
bool printExfatDrive(const TExfatDrive& drive, std::int32_t index, const std::string& path, const std::string& name,
                     bool json) {
    const exfat::ExfatLayout& L = drive.Layout;
    // A drive that cannot be opened is still printed, with cluster size 0, so its place on the
    // disk still shows; only the return value and the stderr line mark the failure.
    const bool opened = drive.Readable();
    if (!opened)
        std::cerr << "tarvik-cli: " << path << ": drive " << index << " at sector " << drive.StartSector
                  << " cannot be opened as exFAT: " << drive.OpenFailure() << "\n";
    if (json) {
        nlohmann::ordered_json line = {
            {"kind", "drive"},
            {"index", index},
            {"source", path},
            {"name", name},
            {"label", drive.Name},
            {"fat_type", "exFAT"},
            {"start_sector", drive.StartSector},
            {"sector_count", drive.SectorCount},
            {"total_sectors", L.volumeLength},
            {"cluster_size", opened ? L.bytesPerCluster() : 0},
            {"cluster_count", L.clusterCount},
            {"fat_copies", L.numberOfFats},
            {"fat_mode", 1},
            {"opened", opened},
        };
        // Only drives that the lost-drive search added carry found_by.
        if (drive.DriveFlags & kDriveLost) line["found_by"] = HowFound(drive);
        PrintJsonLine(line);
    } else {
        // The fixed-width columns go into a buffer, and the name is written separately through
        // PrintableText, so a long or odd name cannot be cut off by the buffer.
        char row[160];
        std::snprintf(row, sizeof row, "%3d  %-5s  %12u  %12u  %8u  %10u  %4u  ", index, "exFAT", drive.StartSector,
                      drive.SectorCount, opened ? L.bytesPerCluster() : 0, L.clusterCount, unsigned(L.numberOfFats));
        std::cout << row << PrintableText(name) << "\n";
    }
    return opened;
}

}  // namespace

// Drives from all sources build up in one TDriveList, so drive indexes run on across sources. A
// failure of a whole source sets exitBadSource unconditionally, while a drive that cannot be
// opened or a search's own code only replaces exitOk. So once set, exitBadSource is never
// replaced, and exitSomeFailed never replaces exitBadSource.
int runDrives(const DrivesOptions& options, EngineContext& engine) {
    StderrDialogs dialogs;
    // Sends the engine's message boxes and questions to the StderrDialogs object above while the
    // drives are detected.
    const ScopedPort<UserDialogs> installedDialogs(engine.Dialogs, &dialogs);
    TDeviceList devices(engine);
    TDriveList drives(FatDriveClass(), ExfatDriveClass());
    int code = exitOk;
    // The header is printed only when stdout is a terminal, so piped output holds data rows alone.
    const bool header = !options.json && ::isatty(STDOUT_FILENO) == 1;
    if (header)
        std::printf("%3s  %-5s  %12s  %12s  %8s  %10s  %4s  %s\n", "IDX", "TYPE", "START", "SECTORS", "CLUSTER",
                    "CLUSTERS", "FATS", "NAME");
    for (const auto& path : options.sources) {
        dialogs.source = path;
        std::string error;
        const auto layout = platform::readSourceLayout(path, &error);
        if (!layout) {
            std::cerr << "tarvik-cli drives: " << error << "\n";
            code = exitBadSource;
            continue;
        }
        // A volume of another file system is no FAT drive of 0 clusters: say what it is.
        if (const auto refusal = RefusalForFatCommand(*layout); refusal && !options.findDrives.enabled) {
            std::cerr << "tarvik-cli drives: " << path << ": " << *refusal << "\n";
            code = exitBadSource;
            continue;
        }
        TDevice* device = AddImageDevice(devices, path, &error);
        if (!device) {
            std::cerr << "tarvik-cli: " << error << "\n";
            code = exitBadSource;
            continue;
        }
        // Marks where this source's drives start in the shared list; the checks and the printing
        // below look only at indexes from first onward.
        const std::int32_t first = drives.Count();
        drives.DetectDrives(*device);
        if (options.findDrives.enabled) {
            const auto found = RunLostDriveSearch(*device, drives, path, options.findDrives.sectors, &error);
            if (!found) {
                std::cerr << "tarvik-cli drives: " << path << ": " << error << "\n";
                code = exitBadSource;
                continue;
            }
            // An interrupted search ends the whole command at once; sources not yet read are
            // skipped.
            if (found->End == TLostDriveSearchEnd::Cancelled) return exitInterrupted;
            if (ExitCodeOf(*found) != exitOk && code == exitOk) code = ExitCodeOf(*found);
        }
        // No drive was added for this source, even after any search; a partitioned source gets its
        // partitions named instead of the plain message.
        if (drives.Count() == first) {
            std::cerr << "tarvik-cli drives: " << path << ": "
                      << (layout->partitioned ? PartitionsWithoutFat(*layout) : std::string("no FAT drive found")) << "\n";
            code = exitBadSource;
        }
        // In disk order among the drives, as mmls shows a disk: the partitions of other file
        // systems, and the unallocated stretches where a lost partition could lie.
        // In the device's sectors, as the drives: 512 bytes on a 4Kn disk's physical path too.
        const std::uint64_t sectorBytes = device->BytesPerSector ? device->BytesPerSector : layout->source->sectorSize();
        std::vector<OtherRow> others;
        // Partitions of other file systems are listed only for partitioned layouts; an
        // unpartitioned image adds no such row here.
        for (const auto& volume : layout->volumes)
            if (layout->partitioned && !IsFatFileSystem(volume.info.fileSystem))
                others.push_back({volume.startByte / sectorBytes, volume.lengthBytes / sectorBytes,
                                  volume.info.fileSystem.empty() ? "?" : volume.info.fileSystem});
        // kShownUnallocated (1 MiB) is passed as the threshold, so small gaps between partitions
        // are not listed as rows.
        for (const auto& free : platform::unallocatedStretches(*layout, kShownUnallocated))
            others.push_back({free.startByte / sectorBytes, free.lengthBytes / sectorBytes, ""});
        // Sorting by start sector lets printStretchesBefore go through the rows once, using
        // nextOther as a cursor.
        std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        std::size_t nextOther = 0;
        // Prints every waiting row that starts before sector and moves the cursor past it, so each
        // row is printed once. For example, with rows at 0 and 500000 and a drive at 2048, the row
        // at 0 comes out before the drive and the other waits.
        const auto printStretchesBefore = [&](std::uint64_t sector) {
            for (; nextOther < others.size() && others[nextOther].start < sector; ++nextOther)
                printOther(others[nextOther], path, options.json);
        };
        for (std::int32_t i = first; i < drives.Count(); ++i) {
            // exFAT is checked first; an item that is neither exFAT nor FAT is skipped silently at
            // the next check.
            if (auto* exfat = ExfatDriveOf(drives.Items(i))) {
                printStretchesBefore(exfat->StartSector);
                if (!printExfatDrive(*exfat, i, path, DriveDisplayName(*exfat, devices), options.json) && code == exitOk)
                    code = exitSomeFailed;
                continue;
            }
            auto* drive = FatDriveOf(drives.Items(i));
            if (!drive) continue;
            printStretchesBefore(drive->StartSector);
            const fat::FatLayout& L = drive->Layout;
            const bool opened = drive->Readable();
            if (!opened) {
                // A volume whose boot sector is damaged or gone is what the lost-drive search rebuilds.
                std::cerr << "tarvik-cli: " << path << ": drive " << i << " at sector " << drive->StartSector
                          << " cannot be opened";
                // The hint is left out when the search already ran.
                if (!options.findDrives.enabled) std::cerr << "; --find-drives searches it for the volumes it holds";
                std::cerr << "\n";
                if (code == exitOk) code = exitSomeFailed;
            }
            const std::string name = DriveDisplayName(*drive, devices);
            if (options.json) {
                nlohmann::ordered_json line = {
                    {"kind", "drive"},
                    {"index", i},
                    {"source", path},
                    {"name", name},
                    {"label", trimmed(drive->Name)},
                    {"fat_type", fatTypeName(L.FatType)},
                    {"start_sector", drive->StartSector},
                    {"sector_count", drive->SectorCount},
                    {"total_sectors", L.TotalSectors},
                    {"cluster_size", L.BytesPerCluster},
                    {"cluster_count", L.ClusterCount},
                    {"fat_copies", L.NumberOfFats},
                    {"fat_mode", drive->FatMode.copy},  // 0: consecutive, k: FAT copy k
                    {"opened", opened},
                };
                // A drive of the lost-drive search says how it was found.
                if (drive->DriveFlags & kDriveLost) line["found_by"] = HowFound(*drive);
                PrintJsonLine(line);
            } else {
                char row[160];
                std::snprintf(row, sizeof row, "%3d  %-5s  %12u  %12u  %8u  %10u  %4u  ",
                              i, fatTypeName(L.FatType), drive->StartSector, drive->SectorCount, L.BytesPerCluster,
                              L.ClusterCount, unsigned(L.NumberOfFats));
                std::cout << row << PrintableText(name) << "\n";
            }
        }
        // Prints whatever rows are left after the last drive, such as free space at the end of the
        // disk.
        printStretchesBefore(UINT64_MAX);
        // Flushes so that this source's rows are written out before any stderr messages from the
        // next source.
        std::fflush(stdout);
    }
    return code;
}

// The options live in a shared_ptr that the returned lambda captures, so the values parsed into
// them are still there when the command runs later.
Subcommand AddDrivesCommand(CLI::App& app) {
    auto options = std::make_shared<DrivesOptions>();
    auto* command = AddCommand(app, "drives", "List the FAT drives of disks and volume images, in drive-list order");
    AddSourceOption(command, options->sources);
    AddJsonFlag(command, options->json);
    AddFindDrivesOptions(command, options->findDrives);
    return {command, [options](EngineContext& engine) { return runDrives(*options, engine); }};
}

}  // namespace tarvik::cli
