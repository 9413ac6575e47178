// Copies of FAT items (the find function keeps copies in the Searched folder).
#include "fat/FatItems.h"

namespace tarvik {

void TFATDirectory::CopyTo(TCustomDirectory& Target) const {
    TCustomDirectory::CopyTo(Target);
    if (auto* fat = dynamic_cast<TFATDirectory*>(&Target)) {
        fat->FirstCluster = FirstCluster;
        fat->FirstSector = FirstSector;
        fat->Time = Time;
        fat->Date = Date;
        fat->AccessDate = AccessDate;
        fat->LostRoot = LostRoot;
    }
}


void TFATFile::CopyTo(TCustomFile& Target) const {
    TCustomFile::CopyTo(Target);
    if (auto* fat = dynamic_cast<TFATFile*>(&Target)) {
        fat->Attributes = Attributes;
        fat->FirstCluster = FirstCluster;
        fat->Time = Time;
        fat->Date = Date;
        fat->AccessDate = AccessDate;
        fat->Size = Size;
    }
}


}  // namespace tarvik
