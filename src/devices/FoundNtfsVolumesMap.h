// The NTFS volumes a lost-drive search found, given drive letters of their own (marked lost)
// so that the NTFS window lists, scans and recovers them like any other volume.
#pragma once

#include "devices/NtfsBootSectorFind.h"
#include "platform/DriveMap.h"

#include <vector>

namespace tarvik {

class TDevice;

// Maps each volume of Found that lies on Device, unless the device's partition table names
// an NTFS volume there or the map has a volume there already (an earlier search); returns the
// letters given, in the order of Found.
std::vector<char> MapFoundNtfsVolumes(platform::DriveMap& Map, const TDevice& Device,
                                      const std::vector<TFoundNtfsVolume>& Found);

}  // namespace tarvik
