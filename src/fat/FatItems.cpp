// Copies of FAT items (the find function keeps copies in the Searched folder) and the drive
// that made them.
#include "fat/FatItems.h"

#include "fat/FatDrive.h"

namespace tarvik {

void TFATDirectory::CopyTo(TCustomDirectory& Target) const {
    TCustomDirectory::CopyTo(Target);
    if (auto* fat = FatFolderOf(&Target)) {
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
    if (auto* fat = FatFileOf(&Target)) {
        fat->Attributes = Attributes;
        fat->FirstCluster = FirstCluster;
        fat->Time = Time;
        fat->Date = Date;
        fat->AccessDate = AccessDate;
        fat->Size = Size;
    }
}

TFATdrive* TFATDirectory::FatDrive() const { return static_cast<TFATdrive*>(Drive); }
TFATdrive* TFATFile::FatDrive() const { return static_cast<TFATdrive*>(Drive); }

}  // namespace tarvik
