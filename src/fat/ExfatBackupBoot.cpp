/*
 * Tells whether an exFAT boot sector found on the device is the backup copy. It turns the
 * sector-size shift into a scale in device sectors, steps back one boot region, and checks for the
 * FAT signature at FatOffset from that supposed start but not from the found sector itself.
 */
#include "fat/ExfatBackupBoot.h"

#include "devices/Device.h"
#include "util/ByteView.h"
#include "util/ExfatBootLayout.h"
#include "util/ExfatBootTest.h"

#include <vector>

namespace tarvik {

namespace {

// The FAT's first eight bytes read as two little-endian u32s; a sector number past 32 bits cannot
// be passed to ReadSectors and so counts as no FAT.
bool fatStartsAt(TDevice& device, std::uint64_t sector) {
    if (sector > UINT32_MAX) return false;
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(device.BytesPerSector, 512));
    if (!device.ReadSectors(static_cast<std::uint32_t>(sector), 1, false, bytes)) return false;
    const ByteView v(bytes);
    return v.u32or0(0) == 0xFFFFFFF8u && v.u32or0(4) == 0xFFFFFFFFu;
}

}  // namespace

std::uint32_t ExfatBackupBootDistance(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer) {
    if (!IsExfatBootSector(Buffer) || Device.BytesPerSector == 0) return 0;
    const ByteView v(Buffer);
    const std::uint8_t shift = v.u8or0(exfatboot::kBytesPerSectorShift);
    // Shifts 9 to 12 give 512 to 4096 bytes. For example, shift 12 on a 512-byte device gives
    // scale 8, so the distance and FatOffset are multiplied by 8.
    if (shift < 9 || shift > 12 || (1u << shift) < Device.BytesPerSector) return 0;
    const std::uint64_t scale = (1u << shift) / Device.BytesPerSector;
    const std::uint64_t distance = exfatboot::kBootRegionSectors * scale;
    const std::uint64_t fatOffset = std::uint64_t(v.u32or0(exfatboot::kFatOffset)) * scale;
    // The volume cannot start before sector 0.
    if (distance > Sector) return 0;
    // A FAT at the found sector's own offset means that sector is itself a main boot sector, so it
    // is not a backup.
    if (!fatStartsAt(Device, Sector - distance + fatOffset) || fatStartsAt(Device, Sector + fatOffset)) return 0;
    return static_cast<std::uint32_t>(distance);
}

}  // namespace tarvik
