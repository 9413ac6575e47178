// NTFS volumes among a disk's sectors: the lost-drive search looks at every sector for an NTFS
// boot sector as well. NTFS keeps a copy of its boot sector in the volume's last sector, at
// the volume's total-sector count from its start: a copy found there means the volume starts
// that many sectors earlier, even when its own boot sector is gone.
//
//   Offset | Size | Meaning
//   0x03   | 4    | "NTFS"
//   0x0B   | u16  | bytes per sector (512 to 4,096)
//   0x0D   | u8   | sectors per cluster; above 0x80: 2^(256 - value)
//   0x28   | u64  | total sectors of the volume (the backup's sector number in the volume)
//   0x30   | u64  | first cluster of $MFT
//   0x38   | u64  | first cluster of $MFTMirr (a copy of the MFT's first records)
//   0x48   | u64  | serial number
//   0x1FE  | 2    | 55 AA
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

class TDevice;

struct TNtfsBootSector {
    std::uint16_t BytesPerSector = 0;
    std::uint32_t BytesPerCluster = 0;
    std::uint64_t TotalSectors = 0;  // in the volume's own sectors
    std::uint64_t MftCluster = 0;
    std::uint64_t MftMirrorCluster = 0;
    std::uint64_t SerialNumber = 0;
};

// The fields of an NTFS boot sector (primary or backup copy, they are alike); nullopt for any
// other sector or one whose geometry cannot be a volume's. Pure.
std::optional<TNtfsBootSector> RecogniseNtfsBootSector(std::span<const std::uint8_t> Sector);

// An NTFS volume the search found, in the device's sectors.
struct TFoundNtfsVolume {
    std::uint32_t StartSector = 0;
    std::uint64_t SectorCount = 0;  // the backup boot sector's included
    // Where the boot sector that the volume opens from lies: StartSector, or the backup's
    // sector when the volume's own boot sector is gone.
    std::uint32_t BootSector = 0;
    bool HasBackup = false;  // the backup copy was met as well (at StartSector + SectorCount - 1)
    TNtfsBootSector Boot;

    bool FromBackup() const { return BootSector != StartSector; }
};

// Takes a boot sector met at Sector into Found: the backup of a volume found before is noted
// on it; any other becomes a new volume that starts at Sector (SettleNtfsVolumes says which
// ones are backups whose volume starts earlier). True for a new volume. DeviceSectorBytes:
// the device's sector size, in which Sector counts.
bool NoteNtfsBootSector(std::vector<TFoundNtfsVolume>& Found, std::uint32_t Sector, const TNtfsBootSector& Boot,
                        std::uint32_t DeviceSectorBytes);

// After the search: a volume seen only once is the volume that starts there when its MFT (or
// its mirror) lies where that boot sector says; otherwise, when it does so counted from the
// volume's total sectors earlier, the find was the backup copy and the volume starts there.
void SettleNtfsVolumes(TDevice& Device, std::vector<TFoundNtfsVolume>& Found);

}  // namespace tarvik
