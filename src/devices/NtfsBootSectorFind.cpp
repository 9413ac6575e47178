/*
 * Recognises NTFS boot sectors among the scanned sectors, gathers them into a list of found
 * volumes and, once the scan is over, decides for each find seen only once whether it is the
 * volume's start or its backup copy. RecogniseNtfsBootSector checks a sector's fields without
 * touching the device. NoteNtfsBootSector is called for each hit in sector order and pairs a
 * backup with a volume already found at its start. SettleNtfsVolumes is called once at the end: it
 * reads the device to look for an MFT record that places each unpaired find, then drops repeats
 * and sorts by start sector.
 */
#include "devices/NtfsBootSectorFind.h"

#include "devices/Device.h"
#include "ntfs/BootSector.h"
#include "util/ByteView.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr std::size_t kBootBytes = ntfs::kBootSectorSize;

// How many device sectors one volume sector takes; 0 when the volume's sectors are not
// whole device sectors (the volume cannot lie on this device as found).
std::uint32_t deviceSectorsPer(const TNtfsBootSector& boot, std::uint32_t deviceSectorBytes) {
    // Example: 4,096-byte volume sectors on a 512-byte device give 8; 512-byte volume sectors on a
    // 4,096-byte device give 0, and so do 1,536-byte ones on a 1,024-byte device.
    if (deviceSectorBytes == 0 || boot.BytesPerSector < deviceSectorBytes ||
        boot.BytesPerSector % deviceSectorBytes != 0)
        return 0;
    return boot.BytesPerSector / deviceSectorBytes;
}

// The serial number alone could match by chance, so the size, sector size and MFT place must match
// as well.
bool sameVolume(const TNtfsBootSector& a, const TNtfsBootSector& b) {
    return a.SerialNumber == b.SerialNumber && a.TotalSectors == b.TotalSectors &&
           a.BytesPerSector == b.BytesPerSector && a.MftCluster == b.MftCluster;
}

// Whether an MFT record (its "FILE" signature) lies at the volume's byte offset, counted
// from the device sector start.
bool recordAt(TDevice& device, std::uint64_t start, std::uint64_t volumeByte) {
    // volumeByte is split into a whole number of device sectors past start and an offset inside
    // that sector; with 512-byte sectors, byte 0x4000 is sector start + 32, offset 0.
    const std::uint32_t sectorBytes = std::max<std::uint32_t>(device.BytesPerSector, kBootBytes);
    const std::uint64_t sector = start + volumeByte / sectorBytes;
    // A record that would lie past the device's end cannot be there, and that sector is not read.
    if (sector >= device.TotalSectors) return false;
    std::vector<std::uint8_t> buffer(sectorBytes);
    if (!device.ReadSectors(static_cast<std::uint32_t>(sector), 1, false, buffer)) return false;
    // Only the four signature bytes are compared, not the rest of the record.
    return ByteView(buffer).sub(volumeByte % sectorBytes).hasAscii(0, "FILE");
}

// Either the MFT or its mirror confirms the place, so a volume whose first MFT records are damaged
// can still be settled.
bool volumeAt(TDevice& device, std::uint64_t start, const TNtfsBootSector& boot) {
    return recordAt(device, start, boot.MftCluster * boot.BytesPerCluster) ||
           recordAt(device, start, boot.MftMirrorCluster * boot.BytesPerCluster);
}

}  // namespace

std::optional<TNtfsBootSector> RecogniseNtfsBootSector(std::span<const std::uint8_t> Sector) {
    // The cheap ID test comes first, so most non-NTFS sectors are turned away before the fields
    // are parsed.
    if (Sector.size() < kBootBytes || !ntfs::HasNtfsId(Sector)) return std::nullopt;
    const ntfs::NtfsBootFields f = ntfs::ReadBootFields(ByteView(Sector));
    if (!f.hasNtfsId || !f.hasSignature) return std::nullopt;
    TNtfsBootSector boot;
    boot.BytesPerSector = f.bytesPerSector;
    const std::uint32_t perCluster = ntfs::SectorsPerClusterOf(f.sectorsPerClusterCode);
    // The sector size must be a power of two from 512 to 4,096, and a cluster-size code that maps
    // to 0 is rejected.
    if (boot.BytesPerSector < 512 || boot.BytesPerSector > 4096 ||
        (boot.BytesPerSector & (boot.BytesPerSector - 1)) != 0 || perCluster == 0)
        return std::nullopt;
    // The product is taken in 64 bits, so a large code cannot wrap before it is compared with the
    // cluster limit.
    const std::uint64_t clusterBytes = std::uint64_t{boot.BytesPerSector} * perCluster;
    if (clusterBytes > ntfs::kMaxClusterSize) return std::nullopt;
    boot.BytesPerCluster = static_cast<std::uint32_t>(clusterBytes);
    boot.TotalSectors = f.totalSectors;
    boot.MftCluster = f.mftCluster;
    boot.MftMirrorCluster = f.mftMirrorCluster;
    boot.SerialNumber = f.serialNumber;
    // Only whole clusters count: 1,000 sectors at 8 per cluster give 125 clusters, so both MFT
    // clusters must be below 125.
    const std::uint64_t clusters = boot.TotalSectors / perCluster;
    if (clusters == 0 || boot.MftCluster >= clusters || boot.MftMirrorCluster >= clusters) return std::nullopt;
    return boot;
}

bool NoteNtfsBootSector(std::vector<TFoundNtfsVolume>& Found, std::uint32_t Sector, const TNtfsBootSector& Boot,
                        std::uint32_t DeviceSectorBytes) {
    const std::uint32_t per = deviceSectorsPer(Boot, DeviceSectorBytes);
    if (per == 0) return false;
    // Example: 1,000,000 volume sectors of 512 bytes on a 512-byte device put the backup 1,000,000
    // device sectors after the start.
    const std::uint64_t span = Boot.TotalSectors * per;  // from the start to the backup
    for (TFoundNtfsVolume& volume : Found) {
        // A find exactly span sectors after a known volume of the same geometry is that volume's
        // backup. It is marked on the volume and not added.
        if (volume.StartSector + span == Sector && sameVolume(volume.Boot, Boot)) {
            volume.HasBackup = true;
            return false;
        }
        // A second find at the start of a known volume adds nothing.
        if (volume.StartSector == Sector) return false;
    }
    TFoundNtfsVolume volume;
    volume.StartSector = Sector;
    volume.BootSector = Sector;
    // The count takes in the backup sector itself: 1,000,000 + 1 in the example above.
    volume.SectorCount = span + per;
    volume.Boot = Boot;
    Found.push_back(volume);
    return true;
}

void SettleNtfsVolumes(TDevice& Device, std::vector<TFoundNtfsVolume>& Found) {
    const std::uint32_t deviceSectorBytes = std::max<std::uint32_t>(Device.BytesPerSector, kBootBytes);
    for (TFoundNtfsVolume& volume : Found) {
        // Volumes whose backup was met are already placed. So is a find whose MFT or mirror lies
        // where it says, counted from its own sector.
        if (volume.HasBackup || volumeAt(Device, volume.StartSector, volume.Boot)) continue;
        // The distance back from a backup to its volume's start is the count less the backup
        // sector.
        const std::uint64_t span = volume.SectorCount - deviceSectorsPer(volume.Boot, deviceSectorBytes);
        // If the start would fall before sector 0, or no MFT record lies there either, the find
        // stays where it was met.
        if (span > volume.StartSector || !volumeAt(Device, volume.StartSector - span, volume.Boot)) continue;
        // BootSector keeps the sector where the find was met, so FromBackup now reports true.
        volume.StartSector = static_cast<std::uint32_t>(volume.StartSector - span);
        volume.HasBackup = true;
    }
    // A volume found only through its backup may repeat one found by its own boot sector
    // elsewhere in the list (the two met in another order): keep the first.
    std::vector<TFoundNtfsVolume> settled;
    for (const TFoundNtfsVolume& volume : Found) {
        const bool known = std::any_of(settled.begin(), settled.end(), [&](const TFoundNtfsVolume& s) {
            return s.StartSector == volume.StartSector;
        });
        if (!known) settled.push_back(volume);
    }
    // The caller gets the volumes in disk order, whatever order they were met in.
    std::sort(settled.begin(), settled.end(),
              [](const TFoundNtfsVolume& a, const TFoundNtfsVolume& b) { return a.StartSector < b.StartSector; });
    Found = std::move(settled);
}

}  // namespace tarvik
