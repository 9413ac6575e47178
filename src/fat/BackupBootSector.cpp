// A found FAT32 boot sector that is a volume's backup copy (its sector 6, as a rule): opened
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
    const std::uint64_t distance = std::uint64_t(backup) * scale;
    const std::uint64_t reserved = std::uint64_t(record.u16or0(fatboot::kReservedSectors.at)) * scale;
    if (distance > Sector) return 0;
    const std::uint8_t media = record.u8or0(fatboot::kMedia.at);
    if (!fatStartsAt(Device, Sector - distance + reserved, media)) return 0;
    if (fatStartsAt(Device, Sector + reserved, media)) return 0;
    return static_cast<std::uint32_t>(distance);
}

}  // namespace tarvik
