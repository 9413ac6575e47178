// A found FAT32 boot sector that is a volume's backup copy (its sector 6, as a rule, or another
// copy inside the reserved sectors): opened
// where it lies it would give a layout shifted by its own distance, so the lost-drive search
// opens it at the volume's true start, or notes it as the backup of a drive it already has.
#include "fat/FatAnalyser.h"

#include "devices/Device.h"
#include "util/ByteView.h"
#include "util/FatBootLayout.h"

#include <vector>

namespace tarvik {

namespace {

// Device sector `sector` starts a FAT32 FAT: entry 0 holds the record's media byte.
bool fatStartsAt(TDevice& device, std::uint64_t sector, std::uint8_t media) {
    if (sector >= device.TotalSectors) return false;
    std::vector<std::uint8_t> buffer(device.BytesPerSector);
    if (!device.ReadSectors(static_cast<std::uint32_t>(sector), 1, false, buffer)) return false;
    return (ByteView(buffer).u32or0(0) & 0x0FFFFFFFu) == (0x0FFFFF00u | media);
}

}  // namespace

std::uint32_t TFATAnalyser::BackupBootSectorDistance(TDevice& Device, std::uint32_t Sector,
                                                     std::span<const std::uint8_t> Buffer) const {
    const std::uint16_t backup = fat::BackupBootSectorField(Buffer);
    const ByteView record(Buffer);
    const std::uint32_t recordBytes = record.u16or0(fatboot::kBytesPerSector.at), deviceBytes = Device.BytesPerSector;
    if (backup == 0 || deviceBytes == 0 || recordBytes < deviceBytes || recordBytes % deviceBytes != 0) return 0;
    // The record counts its own sectors; the search counts the device's.
    const std::uint32_t scale = recordBytes / deviceBytes;
    const std::uint32_t reservedSectors = record.u16or0(fatboot::kReservedSectors.at);
    const std::uint64_t reserved = std::uint64_t(reservedSectors) * scale;
    const std::uint8_t media = record.u8or0(fatboot::kMedia.at);
    if (fatStartsAt(Device, Sector + reserved, media)) return 0;
    const auto copyAt = [&](std::uint32_t sectors) {
        const std::uint64_t distance = std::uint64_t(sectors) * scale;
        return distance <= Sector && fatStartsAt(Device, Sector - distance + reserved, media);
    };
    if (copyAt(backup)) return static_cast<std::uint32_t>(std::uint64_t(backup) * scale);
    // Tools leave further copies in the reserved sectors (mtools' mlabel one at sector 12):
    // a copy elsewhere there belongs to its volume as well.
    for (std::uint32_t sectors = 1; sectors < reservedSectors; ++sectors)
        if (sectors != backup && copyAt(sectors)) return static_cast<std::uint32_t>(std::uint64_t(sectors) * scale);
    return 0;
}

}  // namespace tarvik
