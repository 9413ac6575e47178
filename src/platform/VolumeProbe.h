// The stand-in for the volume-information request: the file-system name and label of a
// volume, probed from its first sectors.
#pragma once

#include "platform/ByteSource.h"
#include "platform/RawDevices.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::platform {

// From the boot sector alone (512 bytes or more):
//   Offset | Size | Meaning
//   0x03   | 8    | OEM name ("NTFS    " for NTFS)
//   0x0B   | 2    | bytes per sector (a power of two, 512..4096)
//   0x0D   | 1    | sectors per cluster (a power of two)
//   0x0E   | 2    | reserved sectors (at least 1)
//   0x10   | 1    | number of FATs (1 or 2)
//   0x11   | 2    | root entries (0 on FAT32)
//   0x13   | 2    | total sectors (16-bit), else at 0x20 (32-bit)
//   0x16   | 2    | sectors per FAT (0 on FAT32, then 32-bit at 0x24)
//   0x27   | 4    | serial number (FAT12/16); at 0x43 on FAT32
//   0x2B   | 11   | label (FAT12/16); at 0x47 on FAT32
//   0x48   | 8    | serial number (NTFS)
//   0x64   | 4    | serial number (exFAT, named "EXFAT   " at 0x03)
//   0x1FE  | 2    | 55 AA
// A boot sector in the FAT32 form is FAT32 (util/FatBootForm.h); the type of the others follows
// from the count of clusters, as the FAT drivers decide it.
// nullopt when the bytes are no known boot sector.
std::optional<VolumeInformation> probeBootSector(std::span<const std::uint8_t> sector);

// Reads the first sector (and the ISO 9660 descriptor at 32 KiB for CDFS) of a source; when
// neither is known, an NTFS backup boot sector in its last sector whose volume ends there.
std::optional<VolumeInformation> probeVolume(ByteSource& source);

}  // namespace tarvik::platform
