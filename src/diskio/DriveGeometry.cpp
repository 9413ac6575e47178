/*
 * Converts a platform disk-geometry answer into the engine's drive record, preferring the exact
 * byte size over the cylinder product for TotalSectors, and rescales a record's sector count into
 * the 512-byte units of physical reads.
 */
#include "diskio/DriveGeometry.h"

#include <algorithm>

namespace tarvik {

TDriveGeometry GeometryFromDisk(const platform::DiskGeometry& disk) {
    TDriveGeometry g;
    const std::uint32_t media = disk.mediaType;
    if (media == platform::kMediaRemovable) {
        g.GeometryKind = gkRemovable;
        g.Removable = 1;
    } else if (media == platform::kMediaFixed) {
        g.GeometryKind = gkFixed;
    } else if ((media >= 1 && media <= 10) || (media >= 13 && media <= 22)) {
        g.GeometryKind = gkFloppy;
        g.Removable = 1;
    }
    g.Heads = disk.tracksPerCylinder;
    g.Cylinders = static_cast<std::uint32_t>(disk.cylinders);
    g.SectorsPerTrack = disk.sectorsPerTrack;
    g.BytesPerSector = disk.bytesPerSector;
    g.TotalSectors = g.Cylinders * g.Heads * g.SectorsPerTrack;  // wraps as a 32-bit product
    if (disk.exactBytes != 0 && disk.bytesPerSector != 0)
        g.TotalSectors = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(disk.exactBytes / disk.bytesPerSector, 0xFFFFFFFFu));
    return g;
}

std::uint32_t PhysicalSectorCount(const TDriveGeometry& g) {
    // Sectors of 512 bytes or less count one for one; a 4096-byte sector gives per = 8, so a
    // TotalSectors of 1,000,000 becomes 8,000,000.
    const std::uint64_t per = g.BytesPerSector > 512 ? g.BytesPerSector / 512 : 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(g.TotalSectors) * per, 0xFFFFFFFFu));
}

}  // namespace tarvik
