/*
 * Picks the boot sector to open a volume from: the first sector when ParseGeometry accepts it, and
 * otherwise a copy. The copy is looked for by trying each sector size from 512 to 4,096 bytes,
 * reading the last whole sector of that size. When no copy fits, the first sector's bytes (or
 * zeros) are returned with copyOffset left empty.
 */
#include "ntfs/BootSectorCopy.h"

#include "ntfs/BootSector.h"

#include <algorithm>

namespace tarvik::ntfs {

BootSectorRead ReadBootSectorOrCopy(platform::ByteSource& volume) {
    BootSectorRead read;
    read.bytes.assign(kBootSectorSize, 0);
    read.status = volume.readAt(0, read.bytes);
    // A failed read leaves zeros, not whatever bytes the read may have put there.
    if (!read.status) std::fill(read.bytes.begin(), read.bytes.end(), 0);
    if (ParseGeometry(ByteView(read.bytes))) return read;
    // The copy lies in the last volume sector, whose size only the copy itself tells.
    std::vector<std::uint8_t> copy(kBootSectorSize);
    for (std::uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
        // At least two sectors are needed, or `at` below would wrap or land on sector 0.
        if (volume.size() < 2 * sectorBytes) break;
        // The last whole sector of this size; for a 1,000,000-byte volume and 512-byte sectors,
        // 1,953 × 512 − 512 = 999,424.
        const std::uint64_t at = volume.size() / sectorBytes * sectorBytes - sectorBytes;
        if (!volume.readAt(at, copy)) continue;
        const auto info = ParseGeometry(ByteView(copy));
        // The copy must match this step's sector size and place itself: its total sectors times
        // its sector size must equal `at`.
        if (!info || info->geometry.BytesPerSector != sectorBytes || info->volumeBytes != at) continue;
        read.bytes = copy;
        read.copyOffset = at;
        break;
    }
    return read;
}

}  // namespace tarvik::ntfs
