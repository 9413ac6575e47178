// The test that tells an exFAT boot sector from every other first sector of a volume: the
// file-system name "EXFAT   " at byte 3 (where FAT keeps its OEM name, and NTFS "NTFS    ")
// and the signature 55 AA at byte 510. Shared by the probe, the drive list and the
// lost-drive search, which decide by it alone; the exFAT drive checks the rest when it opens.
#pragma once

#include "util/ByteView.h"
#include "util/ExfatBootLayout.h"

#include <cstdint>
#include <span>

namespace tarvik {

// MBR type of NTFS and exFAT partitions.
inline constexpr std::uint8_t kExfatPartitionType = 0x07;

inline bool IsExfatBootSector(std::span<const std::uint8_t> sector) {
    const ByteView v(sector);
    return v.contains(0, 512) && v.hasAscii(exfatboot::kFileSystemName, "EXFAT   ") && v.u16or0(exfatboot::kSignature) == 0xAA55;
}

// The boot region keeps a backup twelve of the volume's sectors after the main one. A volume
// whose main boot sector is gone is still exFAT by that copy: an exFAT boot sector at byte
// 12 x 2^Shift whose own sector-size shift (byte 108) is Shift, for Shift 9 to 12.
inline constexpr std::uint32_t kExfatBackupBootSectors = 12;
inline constexpr std::uint32_t kExfatSmallestSectorShift = 9, kExfatLargestSectorShift = 12;
inline bool IsExfatBackupBootSector(std::span<const std::uint8_t> sector, std::uint32_t Shift) {
    return IsExfatBootSector(sector) && ByteView(sector).u8or0(108) == Shift;
}

}  // namespace tarvik
