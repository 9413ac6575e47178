// TDriveGeometry: the record that both geometry queries (physical and logical drives) fill,
// and the rule that turns the platform's disk-geometry answer into it.
#pragma once

#include "platform/RawDevices.h"

#include <cstdint>

namespace tarvik {

enum TGeometryKind : std::uint16_t { gkUnknown = 0, gkFloppy = 1, gkRemovable = 2, gkFixed = 3, gkCDROM = 4 };

struct TDriveGeometry {
    std::uint16_t GeometryKind = gkUnknown;
    std::uint16_t Removable = 0;       // users test bit 0 only
    std::uint32_t Heads = 0;
    std::uint32_t Cylinders = 0;
    std::uint32_t SectorsPerTrack = 0;
    std::uint32_t BytesPerSector = 0;  // as the platform reports it
    std::uint32_t TotalSectors = 0;
    bool operator==(const TDriveGeometry&) const = default;
};

// Fills the record from a disk-geometry answer: the kind and Removable from the media type
// (0 unknown; 11 removable; 12 fixed; 1..10 and 13..22 floppy; others unknown), the
// cylinders' low 32 bits, and TotalSectors = Cylinders x Heads x SectorsPerTrack as a 32-bit
// product. Where the platform knows the exact size, TotalSectors is that size in sectors of
// BytesPerSector, capped at 2^32 - 1: the product would drop everything past the last whole
// cylinder (all of a disk smaller than one 255 x 63 cylinder) and wraps above 2 TiB.
TDriveGeometry GeometryFromDisk(const platform::DiskGeometry& disk);

// TotalSectors in the 512-byte sectors that physical reads move (a 4Kn disk holds eight per
// sector of its own), capped at 2^32 - 1.
std::uint32_t PhysicalSectorCount(const TDriveGeometry& g);

}  // namespace tarvik
