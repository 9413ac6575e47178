// Whether a volume that the sector analyser rebuilt is one the drive list already reads from
// its boot sector: the rebuild sees the FAT copies and folders of every FAT volume it passes,
// also of those whose boot sector is intact, and would list such a volume a second time.
#pragma once

#include <cstdint>

namespace tarvik {

class TDriveList;
class TFATdrive;

// The index of the drive of Drives, on Rebuilt's device and opened from a boot sector, whose
// first FAT, cluster 2 and cluster size lie on the same device sectors as Rebuilt's; -1 when
// there is none.
std::int32_t DriveReadingRebuiltVolume(const TDriveList& Drives, const TFATdrive& Rebuilt);

}  // namespace tarvik
