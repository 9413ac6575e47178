// TDevice::FindLostDrives: one sector after the other through the read-ahead cache, each
// looked at as a boot sector and fed to the sector analyser.
#include "devices/LostDriveSearch.h"

#include "devices/Device.h"
#include "devices/DriveList.h"
#include "ports/Progress.h"

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

constexpr std::uint32_t kRefreshMs = 500;
// Sectors between two looks at the clock (the refresh and the progress bar): reading the
// clock for every sector would cost more than the sector's tests.
constexpr std::uint32_t kSectorsPerProgressStep = 64;
constexpr std::size_t kSmallestSector = 512;

// The cache serves the search's one-sector reads only while it runs: ordinary browsing reads
// directly again afterwards, whichever way the search ends.
class CachedWhileSearching {
public:
    explicit CachedWhileSearching(TDevice& device) : device_(device) { device_.SetCacheActive(true); }
    ~CachedWhileSearching() { device_.SetCacheActive(false); }
    CachedWhileSearching(const CachedWhileSearching&) = delete;
    CachedWhileSearching& operator=(const CachedWhileSearching&) = delete;

private:
    TDevice& device_;
};

// A boot sector is new unless a drive that came from a boot sector (a partition entry or an
// earlier search) starts there; a rebuilt drive does not count.
bool driveStartsAt(const TDriveList& drives, std::uint32_t sector) {
    for (std::int32_t i = 0; i < drives.Count(); ++i) {
        const TCustomDrive* drive = drives.Items(i);
        if ((drive->DriveFlags & kDriveWithoutBootSector) == 0 && drive->StartSector == sector) return true;
    }
    return false;
}

}  // namespace

std::uint32_t LostDrivePresetLastSector(std::uint32_t TotalSectors) {
    if (TotalSectors == 0) return 0;
    // Never past the device: one of exactly 100,000 sectors ends at sector 99,999.
    return std::min(TotalSectors - 1, kLostDrivePresetLastSector);
}

TLostDriveSearchResult TDevice::FindLostDrives(std::uint32_t FirstSector, std::uint32_t LastSector,
                                               TDriveList& Drives, TLostDriveAnalyser& Analyser,
                                               Progress& Progress) {
    TLostDriveSearchResult result;
    // Past the device's end every read fails; the range stops at its last sector.
    if (TotalSectors == 0 || FirstSector >= TotalSectors) return result;
    LastSector = std::min(LastSector, TotalSectors - 1);
    if (FirstSector > LastSector) return result;

    std::vector<std::uint8_t> buffer(std::max<std::size_t>(BytesPerSector, kSmallestSector));
    const CachedWhileSearching cached(*this);
    Progress.Setup(kLostDriveSearchCaption, "", "", "", "", true, true);
    Progress.Maximum = LastSector - FirstSector + 1;  // wraps to 0 only for all 2^32 sectors
    Progress.Step = 1;
    Progress.Interval = kRefreshMs;
    Progress.Show();

    Analyser.BeginScan(*this, Drives);
    std::uint32_t current = FirstSector;
    std::uint32_t unstepped = 0;  // sectors examined since the last StepIt
    const auto step = [&] {
        if (unstepped == 0) return;
        Progress.Step = unstepped;
        Progress.StepIt();
        unstepped = 0;
    };
    for (;;) {
        if (unstepped == 0 && Progress.RefreshDue()) {
            Progress.SetTexts(kLostDriveSearchCaption,
                              "Physical sector " + std::to_string(current) + " of " + std::to_string(LastSector), "",
                              "Lost drives found: " + std::to_string(result.Found), "");
            Progress.PumpMessages();
        }
        // The physical path asks about a failed read: Retry reads again, Ignore takes the
        // sector as it is, Abort (or a path that cannot ask) ends the search here.
        if (!ReadSectors(current, 1, true, buffer)) {
            result.End = TLostDriveSearchEnd::ReadFailed;
            result.FailedSector = current;
            break;
        }
        if (Analyser.IsBootSector(buffer) && !driveStartsAt(Drives, current)) {
            Drives.AddLostDrive(*this, current, current, 0, true);
            ++result.Found;
        }
        if (Analyser.AnalyseSector(*this, current, buffer)) ++result.Found;
        ++result.SectorsExamined;
        if (Progress.Cancelled()) {
            result.End = TLostDriveSearchEnd::Cancelled;
            break;
        }
        if (++unstepped == kSectorsPerProgressStep) step();
        if (current == LastSector) break;
        ++current;
    }
    step();
    Analyser.EndScan();
    Progress.Hide();
    return result;
}

}  // namespace tarvik
