// The FAT sector analyser as the lost-drive search sees it (devices/LostDriveSearch.h): its
// boot-sector test, and its rebuild of volumes whose boot sector is gone. The search makes
// one for its scan, apart from the analysers that the drives own.
#pragma once

#include "devices/LostDriveSearch.h"
#include "fat/ExfatBackupBoot.h"
#include "fat/FatAnalyser.h"
#include "util/ExfatBootTest.h"

namespace tarvik {

class FatLostDriveAnalyser : public TLostDriveAnalyser {
public:
    void BeginScan(TDevice& Device, TDriveList& Drives) override { analyser_.BeginScan(Device, Drives); }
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
        return analyser_.AnalyseSector(Device, Sector, Buffer);
    }
    void EndScan() override { analyser_.EndScan(); }

private:
    TFATAnalyser analyser_;
};

}  // namespace tarvik
