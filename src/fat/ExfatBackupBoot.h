// The lost-drive search's view of exFAT boot sectors: an exFAT boot region keeps a backup
// twelve sectors after the main one, and both pass the boot-sector test. The backup's volume
// starts twelve sectors before it; the FAT, whose first entries are F8 FF FF FF FF FF FF FF,
// tells which of the two a found sector is.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

class TDevice;

// 12 (in device sectors) when the exFAT boot sector at Sector is a backup whose volume starts
// that far before it, else 0.
std::uint32_t ExfatBackupBootDistance(TDevice& Device, std::uint32_t Sector, std::span<const std::uint8_t> Buffer);

}  // namespace tarvik
