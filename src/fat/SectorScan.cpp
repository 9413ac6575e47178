// The rebuild of a FAT32 volume whose boot sector is gone, fed one device sector at a time.
//
// The FAT copies come first on the volume: the first FAT sector with a media entry is the FAT's
// start, a sector nearly equal to it starts the next copy. The first folder start ("." and
// ".." entries) ends FAT recognition; two of them, naming clusters c1 < c2 at sectors s1 < s2,
// give the cluster size (s2 - s1) / (c2 - c1) and the sector of cluster 2. A root folder
// is a directory-like sector with one volume label at the start of its cluster. The rebuilt
// volume's size is bounded by what holds it: the clusters its FAT can address, the partition
// entry it lies in, the device's end.
#include "fat/FatAnalyser.h"

#include "devices/Device.h"
#include "devices/DriveList.h"
#include "diskio/Helpers.h"
#include "fat/FatDrive.h"
#include "fat/RebuiltVolumeMatch.h"
#include "fat/SectorVerdict.h"
#include "ports/EngineContext.h"
#include "util/FatBootLayout.h"

#include <algorithm>

namespace tarvik {

using namespace fat;

namespace {

// Bytes of the first FAT sector compared with later FAT sectors; fewer differences than this
// make a sector the start of another copy.
constexpr std::int32_t kFatCopyCompareBytes = 512;
constexpr std::int32_t kFatCopyMostDifferences = 16;
// The boot record keeps sectors per cluster in one byte.
constexpr std::uint32_t kMostSectorsPerCluster = 128;
constexpr std::uint8_t kMediaFixed = 0xF8, kMediaRemovable = 0xF0;

// A rebuilt volume counts in its device's sectors: 512 bytes on images and most disks, the
// device's own on a 4Kn disk.
std::uint32_t rebuiltSectorBytes(const TDevice& device) {
    return IsFatSectorSize(device.BytesPerSector) ? device.BytesPerSector : kFatSectorBytes;
}

std::uint64_t fatEntriesPerSector(std::uint8_t fatType, std::uint32_t sectorBytes) {
    switch (fatType) {
    case ftFat12: return sectorBytes * 2 / 3;
    case ftFat16: return sectorBytes / 2;
    default: return sectorBytes / 4;
    }
}

// The sector after the last one a rebuilt volume starting at `start` may own: the end of the
// device, or of the partition entry it lies in (a drive of the list that came from one).
std::uint64_t volumeEndBound(const TDevice& device, const TDriveList* drives, std::uint32_t start) {
    std::uint64_t end = device.TotalSectors != 0 ? device.TotalSectors : std::uint64_t(UINT32_MAX) + 1;
    for (std::int32_t i = 0; drives && i < drives->Count(); ++i) {
        const TCustomDrive* d = drives->Items(i);
        if (d->Device != &device || (d->DriveFlags & (kDriveLost | kDriveWithoutBootSector)) != 0 || d->SectorCount == 0)
            continue;
        const std::uint64_t partitionEnd = std::uint64_t(d->StartSector) + d->SectorCount;
        if (start >= d->StartSector && start < partitionEnd) end = std::min(end, partitionEnd);
    }
    return end;
}

}  // namespace

std::uint32_t RebuiltClusterCount(const TDevice& Device, const TDriveList* Drives, std::uint32_t StartSector,
                                  std::uint8_t FatCopies, std::uint32_t FatSize, std::uint16_t SectorsPerCluster,
                                  std::uint8_t FatType) {
    if (SectorsPerCluster == 0) return 0;
    // Entries 0 and 1 of a FAT hold no cluster.
    const std::uint64_t addressable = std::uint64_t(FatSize) * fatEntriesPerSector(FatType, rebuiltSectorBytes(Device));
    const std::uint64_t byFat = addressable > 2 ? addressable - 2 : 0;
    // As BuildBootRecord lays the volume out: one reserved sector, the FAT copies, the clusters.
    const std::uint64_t dataStart = std::uint64_t(StartSector) + 1 + std::uint64_t(FatCopies) * FatSize;
    const std::uint64_t end = volumeEndBound(Device, Drives, StartSector);
    const std::uint64_t bySpace = end > dataStart ? (end - dataStart) / SectorsPerCluster : 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({byFat, bySpace, kOpenClusterEstimate}));
}

void BuildBootRecord(const TDevice& Device, std::span<std::uint8_t, 90> Record, std::uint32_t ClusterEstimate,
                     std::uint8_t FatCopies, std::uint32_t FatSize, std::uint32_t RootCluster,
                     std::uint16_t RootEntries, std::uint16_t SectorsPerCluster, std::uint8_t FatType) {
    std::fill(Record.begin(), Record.end(), std::uint8_t(0));
    const std::uint32_t sectorBytes = rebuiltSectorBytes(Device);
    fatboot::put(Record, fatboot::kBytesPerSector, sectorBytes);
    fatboot::put(Record, fatboot::kSectorsPerCluster, SectorsPerCluster);
    fatboot::put(Record, fatboot::kReservedSectors, 1);
    fatboot::put(Record, fatboot::kNumberOfFats, FatCopies);
    fatboot::put(Record, fatboot::kRootEntries, RootEntries);
    if (FatType == ftFat32) {
        fatboot::put(Record, fatboot::kFatSize32, FatSize);
    } else {
        fatboot::put(Record, fatboot::kFatSize16, FatSize);
    }
    const std::uint64_t total = std::uint64_t(SectorsPerCluster) * ClusterEstimate +
                                (std::uint64_t(RootEntries) * 32 + sectorBytes - 1) / sectorBytes + 1 + std::uint64_t(FatCopies) * FatSize;
    // Held at the largest sector number rather than wrapped: a wrapped total would put the
    // highest clusters past 2^32 sectors, where their sector numbers wrap to the FAT area.
    const std::uint32_t total32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
    if (total32 <= 0xFFFF) {
        fatboot::put(Record, fatboot::kTotalSectors16, total32);
    } else {
        fatboot::put(Record, fatboot::kTotalSectors32, total32);
    }
    fatboot::put(Record, fatboot::kMedia, (Device.Flags & 1) ? kMediaRemovable : kMediaFixed);
    if (FatType == ftFat32) fatboot::put(Record, fatboot::kRootCluster, RootCluster);
}

void TFATAnalyser::BeginScan(TDevice& Device, TDriveList& Drives) {
    drives_ = &Drives;
    engine_ = &Device.Context();
    firstFatSectorCopy_.assign(std::max<std::size_t>(Device.BytesPerSector, kFatSectorBytes), 0);
    ResetScan();
}

void TFATAnalyser::ResetScan() { scan_ = SectorScanState{}; }

void TFATAnalyser::EndScan() {
    firstFatSectorCopy_.clear();
    firstFatSectorCopy_.shrink_to_fit();
    drives_ = nullptr;
    engine_ = nullptr;
}

void TFATAnalyser::noteFatSector(std::uint32_t sector, std::span<const std::uint8_t> buffer,
                                 const TSectorVerdict& verdict) {
    if (!verdict.FatSector) return;
    SectorScanState& s = scan_;
    s.FatFound = true;
    s.FatType = verdict.FatType;
    s.MaxCluster = std::max(s.MaxCluster, verdict.MaxCluster);
    if (verdict.FatFirst) {
        const auto first = buffer.first(std::min<std::size_t>(buffer.size(), kFatSectorBytes));
        if (s.FatStart == 0) {
            s.FatStart = sector;
            ++s.FatCopies;
            std::copy(first.begin(), first.end(), firstFatSectorCopy_.begin());
        } else if (CountDifferentBytes(first, firstFatSectorCopy_, kFatCopyCompareBytes) < kFatCopyMostDifferences) {
            ++s.FatCopies;
            // The size comes from the first two copies; later ones do not move the first's end.
            if (s.FatEnd == 0) {
                s.FatEnd = sector - 1;
                s.FatSize = sector - s.FatStart;
            }
        }
    }
    s.LastFatSector = sector;
}

void TFATAnalyser::noteFolderStart(std::uint32_t sector, std::uint32_t dotCluster) {
    SectorScanState& s = scan_;
    s.DirStartFound = true;
    if (s.FirstDotCluster == 0) {
        s.FirstDotCluster = dotCluster;
        s.FirstDotSector = sector;
        return;
    }
    if (s.SectorsPerCluster != 0) return;
    // A pair gives a cluster size only when the second folder lies further on in both counts;
    // anything else (a copy of the same folder, a folder of lower number further on) is
    // passed over, and the scan waits for a pair that works.
    const auto skip = [&](const char* why) {
        engine_->Log("folder start at sector " + std::to_string(sector) + " (cluster " + std::to_string(dotCluster) +
                ") gives no cluster size: " + why,
            3);
    };
    if (dotCluster <= s.FirstDotCluster || sector <= s.FirstDotSector) return skip("not past the first one");
    const std::uint32_t perCluster = (sector - s.FirstDotSector) / (dotCluster - s.FirstDotCluster);
    if (perCluster == 0 || perCluster > kMostSectorsPerCluster) return skip("the quotient is out of range");
    const std::uint64_t behind = std::uint64_t(dotCluster - 2) * perCluster;
    if (behind > sector || sector - behind <= s.FatStart) return skip("cluster 2 would lie before the FAT");
    s.SectorsPerCluster = static_cast<std::uint16_t>(perCluster);
    s.DataStart = static_cast<std::uint32_t>(sector - behind);
    if (s.FatEnd == 0) {
        s.FatEnd = s.DataStart - 1;
        s.FatSize = s.FatEnd - s.FatStart + 1;
    }
    engine_->Log("FAT startsec: " + std::to_string(s.FatStart) + ", endsec: " + std::to_string(s.FatEnd), 3);
    engine_->Log("data startsec: " + std::to_string(s.DataStart), 3);
}

bool TFATAnalyser::AnalyseSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer) {
    return analyse(Device, Sector, Buffer, nullptr);
}

bool TFATAnalyser::AnalyseJudgedSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer,
                                       const TSectorVerdict& Verdict) {
    return analyse(Device, Sector, Buffer, &Verdict);
}

bool TFATAnalyser::analyse(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer,
                           const TSectorVerdict* judged) {
    SectorScanState& s = scan_;
    if (firstFatSectorCopy_.empty()) return false;  // no BeginScan
    // Only the tests that the scan's state asks for are run, where they were not run ahead.
    TSectorVerdict v = judged ? *judged : TSectorVerdict{};
    if (!s.DirStartFound) {
        if (!v.FatJudged) JudgeFatPart(Buffer, v);
        noteFatSector(Sector, Buffer, v);
    }
    if (!s.FatFound) return false;
    if (s.ClusterEstimate == 0) s.ClusterEstimate = kOpenClusterEstimate;
    if (!v.FoldersJudged) JudgeFolderPart(Buffer, v);

    s.DirRun = v.DirLike ? static_cast<std::uint8_t>(std::min<unsigned>(s.DirRun + 1u, UINT8_MAX)) : 0;
    if (!v.FolderStart && v.SingleLabel) {
        s.RootCandidate = true;
        s.RootSector = Sector;
        s.RootRun = s.DirRun;
    }
    if (v.FolderStart) noteFolderStart(Sector, v.DotCluster);
    if (!s.RootCandidate || s.SectorsPerCluster == 0) return false;
    // The run of directory-like sectors that ends at the candidate must reach back to the start
    // of its cluster.
    s.RootCandidate = s.RootSector >= s.DataStart && (s.RootSector - s.DataStart) % s.SectorsPerCluster <= s.RootRun;
    if (!s.RootCandidate) return false;
    return rebuildDrive(Device);
}

bool TFATAnalyser::rebuildDrive(TDevice& device) {
    SectorScanState& s = scan_;
    s.RootCluster = (s.RootSector - s.DataStart) / s.SectorsPerCluster + 2;
    engine_->Log("root clus: " + std::to_string(s.RootCluster) + "\r", 3);
    // Without a sector that starts a FAT the volume has no place to begin.
    if (!drives_ || s.FatStart == 0) {
        ResetScan();
        return false;
    }
    auto made = std::make_unique<TFATdrive>();
    TFATdrive& drive = *made;
    // The volume is taken to begin one reserved sector before its first FAT.
    const std::uint32_t start = s.FatStart - 1;
    // The record claims what bounds the volume, not the open estimate of the scan: a drive of
    // 2^32 sectors sends every later search far past the device's end.
    s.ClusterEstimate =
        RebuiltClusterCount(device, drives_, start, s.FatCopies, s.FatSize, s.SectorsPerCluster, s.FatType);
    BuildBootRecord(device, drive.BootRecord, s.ClusterEstimate, s.FatCopies, s.FatSize, s.RootCluster,
                    s.RootEntries, s.SectorsPerCluster, s.FatType);
    drive.Device = &device;
    drive.DriveFlags = kDriveLost | kDriveWithoutBootSector;
    drive.BootSector = drive.StartSector = start;
    // The FAT's own entries said which type it is; a small FAT32 volume has too few clusters
    // for its count to say so.
    drive.DecodeBootSector(drive.BootRecord, true, s.FatType);
    drive.SectorCount = drive.Layout.TotalSectors;
    // A volume whose boot sector opened it already (from a partition entry or found earlier in
    // this search) is not listed again as a rebuilt one.
    if (const std::int32_t same = DriveReadingRebuiltVolume(*drives_, drive); same >= 0) {
        engine_->Log("the FAT and folders from sector " + std::to_string(s.FatStart) + " are those of drive " +
                std::to_string(same) + ": not rebuilt",
            3);
        ResetScan();
        return false;
    }
    drive.Name += "DRIVE (without BootSec)";
    drive.CreateVirtualFolders();
    drives_->Add(std::move(made));
    ResetScan();
    return true;
}

}  // namespace tarvik
