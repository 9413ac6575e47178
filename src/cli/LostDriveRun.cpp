#include "cli/LostDriveRun.h"

#include "cli/Interrupt.h"
#include "cli/RangeOption.h"
#include "cli/TerminalProgress.h"

#include "devices/Device.h"
#include "devices/ReadAheadScope.h"
#include "devices/DriveList.h"
#include "fat/LostDriveAnalyser.h"

#include <iostream>

namespace tarvik::cli {

std::optional<TLostDriveSearchResult> RunLostDriveSearch(TDevice& device, TDriveList& drives, const std::string& source,
                                                         const std::string& sectors, std::string* error) {
    NumberRange range;
    if (!ParseSectorRange(sectors, device.TotalSectors, range, error)) return std::nullopt;
    interruptFlag();
    const ReadAheadScope readAhead(&device, ReadAheadScope::CacheForSearch{});
    FatLostDriveAnalyser analyser;
    CancellableProgress progress;
    const TLostDriveSearchResult result = device.FindLostDrives(range.first, range.last, drives, analyser, progress);
    progress.finish();
    if (result.End == TLostDriveSearchEnd::ReadFailed)
        std::cerr << "tarvik-cli: " << source << ": sector " << result.FailedSector
                  << " cannot be read; the search for lost drives ends there (what it found before is kept)\n";
    if (result.End == TLostDriveSearchEnd::Cancelled)
        std::cerr << "tarvik-cli: " << source << ": the search for lost drives was interrupted at sector "
                  << range.first + result.SectorsExamined - 1 << "\n";
    return result;
}

int ExitCodeOf(const TLostDriveSearchResult& result) {
    switch (result.End) {
    case TLostDriveSearchEnd::Cancelled: return exitInterrupted;
    case TLostDriveSearchEnd::ReadFailed: return exitSomeFailed;
    default: return exitOk;
    }
}

const char* HowFound(const TCustomDrive& drive) {
    if (drive.DriveFlags & kDriveWithoutBootSector) return "rebuilt";
    return drive.BootSector != drive.StartSector ? "backup boot sector" : "boot sector";
}

}  // namespace tarvik::cli
