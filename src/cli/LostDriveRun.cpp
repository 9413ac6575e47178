#include "cli/LostDriveRun.h"

#include "cli/Interrupt.h"
#include "cli/RangeOption.h"
#include "cli/TerminalProgress.h"

#include "devices/Device.h"
#include "devices/DriveList.h"
#include "fat/LostDriveAnalyser.h"

#include <iostream>

namespace tarvik::cli {

namespace {

// Ctrl+C cancels as the dialog's button does; the search looks at each refresh.
class SearchProgress : public TerminalProgress {
public:
    void PumpMessages() override {
        if (interruptFlag().load()) Cancel();
    }
};

// The cache serves the search only while it runs, as the browser's option would allow it.
class CacheEnabledWhileSearching {
public:
    explicit CacheEnabledWhileSearching(TReadCache& cache) : cache_(cache), was_(cache.Enabled()) {
        cache_.SetEnabled(true);
    }
    ~CacheEnabledWhileSearching() { cache_.SetEnabled(was_); }
    CacheEnabledWhileSearching(const CacheEnabledWhileSearching&) = delete;
    CacheEnabledWhileSearching& operator=(const CacheEnabledWhileSearching&) = delete;

private:
    TReadCache& cache_;
    bool was_;
};

}  // namespace

std::optional<TLostDriveSearchResult> RunLostDriveSearch(TDevice& device, TDriveList& drives, const std::string& source,
                                                         const std::string& sectors, std::string* error) {
    NumberRange range;
    if (!ParseSectorRange(sectors, device.TotalSectors, range, error)) return std::nullopt;
    interruptFlag();
    // A device of a command is not measured when it is opened: the search reads ahead a whole
    // cache line, which images and today's disks serve at once (measuring would cost 100 ms
    // of one-sector reads).
    if (device.ReadAhead == 0 && device.BytesPerSector > 0) device.ReadAhead = kCacheLineBytes / device.BytesPerSector;
    std::optional<CacheEnabledWhileSearching> cacheOn;
    if (device.Cache) cacheOn.emplace(*device.Cache);
    FatLostDriveAnalyser analyser;
    SearchProgress progress;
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
    return (drive.DriveFlags & kDriveWithoutBootSector) ? "rebuilt" : "boot sector";
}

}  // namespace tarvik::cli
