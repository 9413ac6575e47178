// TFATAnalyser: the sector analyser of a FAT drive, created and freed with it. It holds the
// tests that decide what a sector or cluster contains when no structure of its volume can be
// trusted (the pure byte tests live in SectorTests.h and FileType.h; the tests on a drive are
// thin readers around them), the classification of FAT entry values, the 8.3 name of an
// entry, and the scan that rebuilds a FAT volume whose boot sector is gone (SectorScan.cpp):
// fed every sector of a device in order, it finds the FAT copies, two folder starts and a
// root folder, derives the geometry from them and appends a drive made on it to a drive list.
#pragma once

#include "devices/LostDriveSearch.h"
#include "fat/DirEntry.h"
#include "fat/FatEntry.h"
#include "fat/SectorTests.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class TDevice;
class EngineContext;
class TDriveList;
class TFATdrive;

// The scan state of a rebuild, in the order it is found.
struct SectorScanState {
    std::uint32_t LastFatSector = 0;
    std::uint32_t MaxCluster = 0;      // the largest link seen in FAT sectors
    std::uint32_t FatStart = 0;        // sector of the first FAT sector with a media entry
    std::uint32_t FatEnd = 0;          // last sector of the first FAT copy
    std::uint8_t FatCopies = 0;
    std::uint32_t FatSize = 0;
    std::uint8_t FatType = 0;
    bool FatFound = false;
    bool DirStartFound = false;        // ends FAT recognition
    bool RootCandidate = false;
    std::uint16_t SectorsPerCluster = 0;
    std::uint32_t ClusterEstimate = 0;
    std::uint32_t FirstDotCluster = 0;
    std::uint32_t FirstDotSector = 0;
    std::uint32_t DataStart = 0;       // sector of cluster 2
    std::uint8_t DirRun = 0;           // directory-like sectors in a row, up to the current one
    std::uint32_t RootSector = 0;
    std::uint32_t RootCluster = 0;
    std::uint16_t RootEntries = 0;     // stays 0: the rebuilt volume is FAT32
    std::uint8_t RootRun = 0;          // DirRun at the root candidate
};

class TFATAnalyser {
public:
    fat::TFatEntryClass ClassifyFatEntry(std::uint8_t FatType, std::uint32_t Value) const {
        return fat::ClassifyFatEntry(FatType, Value);
    }
    std::string FormatShortName(fat::EntryBytes Entry) const { return fat::FormatShortName(Entry); }
    // The folder entries "." and ".." open the folder at (Cluster, Sector) of Drive; a failed
    // read gives false.
    bool IsSubdirectoryStart(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const;
    // The same test on the first two entries of Buffer; DotCluster is the first cluster of ".".
    bool ParseDotEntries(std::span<const std::uint8_t> Buffer, std::uint32_t& DotCluster) const;

    // The byte tests (SectorTests.h), for the searches that hold a drive's analyser.
    bool IsBootSector(std::span<const std::uint8_t> Sector) const { return fat::IsBootSector(Sector); }
    bool CheckDirectoryEntries(std::span<const std::uint8_t> Buffer, std::uint32_t DataSectors,
                               std::uint32_t ClusterCount) const {
        return fat::CheckDirectoryEntries(Buffer, DataSectors, ClusterCount);
    }
    bool BufferHasSingleVolumeLabel(std::span<const std::uint8_t> Buffer) const {
        return fat::BufferHasSingleVolumeLabel(Buffer);
    }
    bool IsMediaEntry(std::span<const std::uint8_t> Buffer, std::uint8_t FatType) const {
        return fat::IsMediaEntry(Buffer, FatType);
    }
    bool IsFatSector(std::span<const std::uint8_t> Buffer, fat::FatSectorMatch& Match) const {
        return fat::IsFatSector(Buffer, Match);
    }

    // The tests on a drive start a directory cursor at (Cluster, Sector); Cluster 0 means the
    // run of sectors from Sector. A failed read answers false.
    bool IsDirectorySector(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const;
    bool HasSingleVolumeLabel(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const;
    // No item after the "." and ".." entries.
    bool IsEmptyDirectory(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const;
    // The file type whose start the cluster holds (FileType.h).
    bool DetectFileInCluster(TFATdrive& Drive, std::uint32_t Cluster, std::uint8_t& Code,
                             std::string& Extension) const;

    // Whether the boot sector in Buffer, read at device sector Sector, is the backup copy of a
    // FAT32 volume that starts b sectors earlier, b being its backup-sector field: the FAT
    // starts (with the media entry) where that volume has it, b sectors before where it would
    // start for a volume at Sector, and not at that later place; failing that, a copy at any
    // other distance inside the reserved sectors. Returns b in device sectors,
    // 0 when the sector is no such backup (or the FAT sectors cannot be read).
    std::uint32_t BackupBootSectorDistance(TDevice& Device, std::uint32_t Sector,
                                           std::span<const std::uint8_t> Buffer) const;

    // The rebuild. Drives go to Drives, which must outlive the scan.
    void BeginScan(TDevice& Device, TDriveList& Drives);
    void ResetScan();
    void EndScan();
    // One sector of the device, in order; true when it completed a volume and a drive
    // "DRIVE (without BootSec)" was appended to the drive list.
    bool AnalyseSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer);
    // The same on what fat::JudgeLostDriveSector (SectorVerdict.h) said of Buffer.
    bool AnalyseJudgedSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer,
                             const TSectorVerdict& Verdict);
    const SectorScanState& Scan() const { return scan_; }

private:
    bool analyse(TDevice& device, std::uint32_t sector, std::span<const std::uint8_t> buffer,
                 const TSectorVerdict* judged);
    void noteFatSector(std::uint32_t sector, std::span<const std::uint8_t> buffer, const TSectorVerdict& verdict);
    void noteFolderStart(std::uint32_t sector, std::uint32_t dotCluster);
    bool rebuildDrive(TDevice& device);

    TDriveList* drives_ = nullptr;
    // The context of the scanned device, which hears the scan's log lines (BeginScan).
    const EngineContext* engine_ = nullptr;
    std::vector<std::uint8_t> firstFatSectorCopy_;
    SectorScanState scan_;
};

// The boot record of a rebuilt volume: the device's sectors (512 bytes on images), one
// reserved sector, no label. The total is SectorsPerCluster x ClusterEstimate plus the root
// folder, the reserved sector and the FATs; a total past 32 bits is held at 0xFFFFFFFF, so
// that every cluster of the decoded volume lies below 2^32 sectors and no read wraps to the
// start of the device.
void BuildBootRecord(const TDevice& Device, std::span<std::uint8_t, 90> Record, std::uint32_t ClusterEstimate,
                     std::uint8_t FatCopies, std::uint32_t FatSize, std::uint32_t RootCluster,
                     std::uint16_t RootEntries, std::uint16_t SectorsPerCluster, std::uint8_t FatType);

// The clusters of a volume rebuilt at StartSector with that geometry: as many as its FAT can
// address (FatSize x entries per sector, less the two that hold none) and as fit between its
// data area and the end of what holds it, the device or the partition entry of Drives that
// it lies in (a drive of the list that came from a partition entry or the whole device).
std::uint32_t RebuiltClusterCount(const TDevice& Device, const TDriveList* Drives, std::uint32_t StartSector,
                                  std::uint8_t FatCopies, std::uint32_t FatSize, std::uint16_t SectorsPerCluster,
                                  std::uint8_t FatType);

}  // namespace tarvik
