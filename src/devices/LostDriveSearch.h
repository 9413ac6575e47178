// The search for lost drives: FAT and NTFS volumes that no partition table points to any more. It reads
// a range of a device's sectors one by one through the read-ahead cache and looks at each in
// two ways: a FAT boot sector where no listed drive starts becomes a lost drive (" (lost)"),
// an NTFS boot sector or its backup copy a found NTFS volume (NtfsBootSectorFind.h),
// a FAT32 backup boot sector is opened at its volume's start or noted as the backup of the
// drive that starts there, and the sector analyser, fed every sector in order, rebuilds volumes whose boot sector is
// gone ("DRIVE (without BootSec)"). Both finds are appended to the drive list.
//
// The analyser belongs to the file-system layer above this one; the search reaches it through
// TLostDriveAnalyser, which the FAT layer implements (fat/LostDriveAnalyser.h).
#pragma once

#include "devices/NtfsBootSectorFind.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class TDevice;
class TDriveList;

// What one sector's bytes alone say to the analyser. The search has sectors judged ahead of it
// on worker threads and hands each verdict back, in sector order, to AnalyseJudgedSector.
struct TSectorVerdict {
    bool BootSector = false;   // IsBootSector
    // The scan's state says which further tests it asks for; a part that was not judged ahead
    // (the scan did not want it when the worker came by) is judged by the scan itself.
    bool FatJudged = false;
    bool FoldersJudged = false;
    bool FatSector = false;    // FAT entries of one type
    bool FatFirst = false;     // ... that start a FAT (a media entry)
    std::uint8_t FatType = 0;
    std::uint32_t MaxCluster = 0;
    bool FolderStart = false;  // "." and ".." entries naming a cluster of 2 or more
    std::uint32_t DotCluster = 0;
    bool DirLike = false;      // plausible folder entries
    bool SingleLabel = false;  // ... with exactly one volume label
};

// What the search asks of the sector analyser, in its calling order: BeginScan, then for each
// sector read IsBootSector and AnalyseSector (or, for a sector judged ahead, the verdict's
// BootSector and AnalyseJudgedSector), and EndScan after the last.
class TLostDriveAnalyser {
public:
    virtual ~TLostDriveAnalyser() = default;
    // Pure over the sector's bytes (the parts judged follow what the scan last wanted, which
    // changes no verdict): called from several threads at once.
    virtual TSectorVerdict JudgeSector(std::span<const std::uint8_t> Sector) const = 0;
    // AnalyseSector on what JudgeSector said of Buffer.
    virtual bool AnalyseJudgedSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer,
                                     const TSectorVerdict& Verdict) = 0;
    // Rebuilt drives go to Drives, which outlives the scan.
    virtual void BeginScan(TDevice& Device, TDriveList& Drives) = 0;
    virtual bool IsBootSector(std::span<const std::uint8_t> Sector) const = 0;
    // For a boot sector: how many sectors before Sector the volume starts whose backup copy it
    // is; 0 when it is no backup.
    virtual std::uint32_t BackupBootSectorDistance(TDevice& Device, std::uint32_t Sector,
                                                   std::span<const std::uint8_t> Buffer) = 0;
    // True when the sector completed a volume and a rebuilt drive was appended.
    virtual bool AnalyseSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer) = 0;
    virtual void EndScan() = 0;
};

// How a search ended. Drives found before the end stay in the list in every case.
enum class TLostDriveSearchEnd { Completed, Cancelled, ReadFailed };

// A backup boot sector at whose volume's start a drive already starts: no second drive.
struct TBackupBootSector {
    std::uint32_t Sector = 0;       // where the backup lies
    std::uint32_t VolumeStart = 0;  // where its volume starts
    std::int32_t Drive = 0;         // the index in the drive list of the drive that starts there
};

struct TLostDriveSearchResult {
    std::uint32_t Found = 0;            // boot-sector finds (FAT and NTFS) and rebuilt drives together
    std::vector<TBackupBootSector> Backups;  // in the order they were read
    // NTFS volumes by their boot sectors or backup copies, by start sector; whether a
    // partition entry still names them is the caller's to judge (the drive list holds FAT only).
    std::vector<TFoundNtfsVolume> NtfsVolumes;
    std::uint32_t SectorsExamined = 0;
    TLostDriveSearchEnd End = TLostDriveSearchEnd::Completed;
    std::uint32_t FailedSector = 0;     // the sector that could not be read (End ReadFailed)
};

// The last sector of the range the drive dialog proposes from sector 0: sector 100,000, or the
// last sector of a device that does not reach it.
inline constexpr std::uint32_t kLostDrivePresetLastSector = 100000;
std::uint32_t LostDrivePresetLastSector(std::uint32_t TotalSectors);

// "backup boot sector of drive N", as the dialog and the command line show such a find.
std::string BackupBootSectorText(const TBackupBootSector& Backup);

// The progress texts of the search.
inline constexpr const char* kLostDriveSearchCaption = "Find logical drives - Please wait...";

}  // namespace tarvik
