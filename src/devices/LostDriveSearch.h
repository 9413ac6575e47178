// The search for lost drives: FAT volumes that no partition table points to any more. It reads
// a range of a device's sectors one by one through the read-ahead cache and looks at each in
// two ways: a FAT boot sector where no listed drive starts becomes a lost drive (" (lost)"),
// and the sector analyser, fed every sector in order, rebuilds volumes whose boot sector is
// gone ("DRIVE (without BootSec)"). Both finds are appended to the drive list.
//
// The analyser belongs to the file-system layer above this one; the search reaches it through
// TLostDriveAnalyser, which the FAT layer implements (fat/LostDriveAnalyser.h).
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

class TDevice;
class TDriveList;

// What the search asks of the sector analyser, in its calling order: BeginScan, then for each
// sector read IsBootSector and AnalyseSector, and EndScan after the last.
class TLostDriveAnalyser {
public:
    virtual ~TLostDriveAnalyser() = default;
    // Rebuilt drives go to Drives, which outlives the scan.
    virtual void BeginScan(TDevice& Device, TDriveList& Drives) = 0;
    virtual bool IsBootSector(std::span<const std::uint8_t> Sector) const = 0;
    // True when the sector completed a volume and a rebuilt drive was appended.
    virtual bool AnalyseSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer) = 0;
    virtual void EndScan() = 0;
};

// How a search ended. Drives found before the end stay in the list in every case.
enum class TLostDriveSearchEnd { Completed, Cancelled, ReadFailed };

struct TLostDriveSearchResult {
    std::uint32_t Found = 0;            // boot-sector finds and rebuilt drives together
    std::uint32_t SectorsExamined = 0;
    TLostDriveSearchEnd End = TLostDriveSearchEnd::Completed;
    std::uint32_t FailedSector = 0;     // the sector that could not be read (End ReadFailed)
};

// The last sector of the range the drive dialog proposes from sector 0: sector 100,000, or the
// last sector of a device that does not reach it.
inline constexpr std::uint32_t kLostDrivePresetLastSector = 100000;
std::uint32_t LostDrivePresetLastSector(std::uint32_t TotalSectors);

// The progress texts of the search.
inline constexpr const char* kLostDriveSearchCaption = "Find logical drives - Please wait...";

}  // namespace tarvik
