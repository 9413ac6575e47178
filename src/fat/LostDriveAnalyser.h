// The FAT sector analyser as the lost-drive search sees it (devices/LostDriveSearch.h): its
// boot-sector test, and its rebuild of volumes whose boot sector is gone. The search makes
// one for its scan, apart from the analysers that the drives own.
#pragma once

#include "devices/LostDriveSearch.h"
#include "fat/ExfatBackupBoot.h"
#include "fat/FatAnalyser.h"
#include "fat/SectorVerdict.h"
#include "util/ExfatBootTest.h"

#include <atomic>

namespace tarvik {

class FatLostDriveAnalyser : public TLostDriveAnalyser {
public:
    void BeginScan(TDevice& Device, TDriveList& Drives) override {
        analyser_.BeginScan(Device, Drives);
        noteWants();
    }
    // exFAT boot sectors are found too: the drive list opens them as exFAT drives.
    bool IsBootSector(std::span<const std::uint8_t> Sector) const override {
        return analyser_.IsBootSector(Sector) || IsExfatBootSector(Sector);
    }
    std::uint32_t BackupBootSectorDistance(TDevice& Device, std::uint32_t Sector,
                                           std::span<const std::uint8_t> Buffer) override {
        if (IsExfatBootSector(Buffer)) return ExfatBackupBootDistance(Device, Sector, Buffer);
        return analyser_.BackupBootSectorDistance(Device, Sector, Buffer);
    }
    bool AnalyseSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer) override {
        const bool rebuilt = analyser_.AnalyseSector(Device, Sector, Buffer);
        noteWants();
        return rebuilt;
    }
    // The workers run the parts the scan wanted when they came by; the scan judges any other
    // part it needs itself, so a hint that is late changes the time only, never a find.
    TSectorVerdict JudgeSector(std::span<const std::uint8_t> Sector) const override {
        TSectorVerdict verdict = fat::JudgeLostDriveSector(Sector, wantsFat_.load(std::memory_order_relaxed),
                                                           wantsFolders_.load(std::memory_order_relaxed));
        verdict.BootSector = verdict.BootSector || IsExfatBootSector(Sector);
        return verdict;
    }
    bool AnalyseJudgedSector(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer,
                             const TSectorVerdict& Verdict) override {
        const bool rebuilt = analyser_.AnalyseJudgedSector(Device, Sector, Buffer, Verdict);
        noteWants();
        return rebuilt;
    }
    void EndScan() override { analyser_.EndScan(); }

private:
    // FAT sectors are looked for until a folder start is seen, folder sectors once a FAT was.
    void noteWants() {
        const SectorScanState& s = analyser_.Scan();
        if (wantsFat_.load(std::memory_order_relaxed) == s.DirStartFound)
            wantsFat_.store(!s.DirStartFound, std::memory_order_relaxed);
        if (wantsFolders_.load(std::memory_order_relaxed) != s.FatFound)
            wantsFolders_.store(s.FatFound, std::memory_order_relaxed);
    }

    TFATAnalyser analyser_;
    std::atomic<bool> wantsFat_{true};
    std::atomic<bool> wantsFolders_{true};
};

}  // namespace tarvik
