// What one sector's bytes alone say to the rebuild of a volume without its boot sector
// (SectorScan.cpp): the boot-sector test, the FAT-sector test and the folder tests, each pure
// over the bytes, so that the lost-drive search can run them on worker threads ahead of the
// scan, whose state changes stay on its own thread in sector order.
#pragma once

#include "devices/LostDriveSearch.h"

#include <cstdint>
#include <span>

namespace tarvik::fat {

// Before any cluster count is known, the folder test accepts every cluster number.
inline constexpr std::uint32_t kOpenClusterEstimate = 4294967294u;

// IsFatSector, into the verdict's FAT fields; sets FatJudged.
void JudgeFatPart(std::span<const std::uint8_t> Sector, TSectorVerdict& Verdict);
// The folder-start, folder-entry and volume-label tests, under the open cluster estimate;
// sets FoldersJudged.
void JudgeFolderPart(std::span<const std::uint8_t> Sector, TSectorVerdict& Verdict);
// The boot-sector test and the parts asked for.
TSectorVerdict JudgeLostDriveSector(std::span<const std::uint8_t> Sector, bool Fat = true, bool Folders = true);

}  // namespace tarvik::fat
