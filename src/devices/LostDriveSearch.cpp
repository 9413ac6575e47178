// TDevice::FindLostDrives: one sector after the other, each looked at as a boot sector and fed
// to the sector analyser. Worker threads read and judge the sectors ahead (SectorLookAhead.h);
// a sector they did not judge is read here through the read-ahead cache and judged here.
#include "devices/LostDriveSearch.h"

#include "devices/Device.h"
#include "devices/DriveList.h"
#include "devices/ReadAheadScope.h"
#include "devices/SectorLookAhead.h"
#include "ports/Progress.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace tarvik {

namespace {

constexpr std::uint32_t kRefreshMs = 500;
// Sectors between two looks at the clock (the refresh and the progress bar): reading the
// clock for every sector would cost more than the sector's tests.
constexpr std::uint32_t kSectorsPerProgressStep = 64;
constexpr std::size_t kSmallestSector = 512;

// The drive that came from a boot sector (a partition entry or an earlier search) and starts
// at sector, or -1; a rebuilt drive does not count, so a boot sector at its start is new.
std::int32_t bootDriveAt(const TDriveList& drives, std::uint32_t sector) {
    for (std::int32_t i = 0; i < drives.Count(); ++i) {
        const TCustomDrive* drive = drives.Items(i);
        if ((drive->DriveFlags & kDriveWithoutBootSector) == 0 && drive->StartSector == sector) return i;
    }
    return -1;
}

}  // namespace

std::string BackupBootSectorText(const TBackupBootSector& Backup) {
    return "backup boot sector of drive " + std::to_string(Backup.Drive);
}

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
    // The cache serves the search's one-sector reads only while it runs.
    const ReadAheadScope cached(this, ReadAhead::On);
    Progress.Setup({.Caption = kLostDriveSearchCaption, .Bar = ProgressBar::WithTimeLeft});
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
    const auto refresh = [&] {
        if (!Progress.RefreshDue()) return;
        Progress.SetTexts(kLostDriveSearchCaption,
                          "Physical sector " + std::to_string(current) + " of " + std::to_string(LastSector), "",
                          "Lost drives found: " + std::to_string(result.Found), "");
        Progress.PumpMessages();
    };
    // While the workers are behind, the dialog stays alive and Cancel is heard.
    const std::function<bool()> wait = [&] {
        refresh();
        return !Progress.Cancelled();
    };
    SectorLookAhead ahead(*this, current, LastSector, Analyser);
    SectorLookAhead::Judged judged;
    for (;;) {
        if (unstepped == 0) refresh();
        std::span<const std::uint8_t> sector = buffer;
        const TSectorVerdict* verdict = nullptr;
        if (ahead.Of(current, wait, judged)) {
            sector = judged.Bytes;
            verdict = judged.Verdict;
        } else if (!ReadSectors(current, 1, true, buffer)) {
            // The physical path asks about a failed read: Retry reads again, Ignore takes the
            // sector as it is, Abort (or a path that cannot ask) ends the search here.
            result.End = TLostDriveSearchEnd::ReadFailed;
            result.FailedSector = current;
            break;
        }
        if (verdict ? verdict->BootSector : Analyser.IsBootSector(sector)) {
            // A FAT32 volume's backup boot sector opens the volume where it starts (where the
            // primary lies, or lay): it is the drive found there, or the volume's only find.
            const std::uint32_t start = current - Analyser.BackupBootSectorDistance(*this, current, sector);
            const std::int32_t owner = bootDriveAt(Drives, start);
            if (owner < 0) {
                Drives.AddLostDrive(*this, current, start, 0, true);
                ++result.Found;
            } else if (start != current) {
                result.Backups.push_back({current, start, owner});
            }
        }
        if (const auto ntfs = RecogniseNtfsBootSector(sector))
            if (NoteNtfsBootSector(result.NtfsVolumes, current, *ntfs, static_cast<std::uint32_t>(sector.size())))
                ++result.Found;
        if (verdict ? Analyser.AnalyseJudgedSector(*this, current, sector, *verdict)
                    : Analyser.AnalyseSector(*this, current, sector))
            ++result.Found;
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
    SettleNtfsVolumes(*this, result.NtfsVolumes);
    Analyser.EndScan();
    Progress.Hide();
    return result;
}

}  // namespace tarvik
