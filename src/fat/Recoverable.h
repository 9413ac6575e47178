// How likely a deleted file is to come back whole: the share of the clusters its size needs,
// taken as a FAT mode reads them from its first cluster, that the first FAT marks free. A
// cluster marked in use has been given to another file since the deletion (or the mode
// reads the wrong one); a cluster the mode cannot reach counts as lost.
#pragma once

#include "devices/FatModeType.h"

#include <cstdint>

namespace tarvik {

class TFATdrive;
class TFATFile;

// 0 to 100, rounded down, so that 100 means every cluster is free. A file without data (size
// 0) has nothing to lose: 100.
std::uint8_t RecoverableShare(TFATdrive& Drive, const TFATFile& File, TFatMode Mode);

}  // namespace tarvik
