// Which form a FAT boot sector has. The FAT32 form keeps the FAT size in 32 bits at offset 36
// (the 16-bit size at 22 is 0) and names the root folder's first cluster at 44; mkfs.fat -F 32
// writes it on volumes of any size, and Linux mounts such a volume as FAT32 whatever its
// count of clusters. Boot sectors in the FAT12/16 form take their type from that count.
#pragma once

#include "util/ByteView.h"
#include "util/FatBootLayout.h"

namespace tarvik {

inline bool HasFat32Form(const ByteView& bootSector) {
    return bootSector.u16or0(fatboot::kFatSize16.at) == 0 && bootSector.u32or0(fatboot::kFatSize32.at) != 0 &&
           bootSector.u32or0(fatboot::kRootCluster.at) != 0;
}

}  // namespace tarvik
