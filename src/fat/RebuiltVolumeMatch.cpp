#include "fat/RebuiltVolumeMatch.h"

#include "devices/DriveList.h"
#include "fat/FatDrive.h"

namespace tarvik {

namespace {

// Where a drive's volume lies in device sectors: its first FAT, cluster 2 and the length of
// a cluster. Volumes of different sector sizes compare alike through the drive's scale.
struct DevicePlaces {
    std::uint64_t FatStart = 0;
    std::uint64_t DataStart = 0;
    std::uint64_t ClusterSectors = 0;
    bool operator==(const DevicePlaces&) const = default;
};

DevicePlaces placesOf(const TFATdrive& drive) {
    const std::uint64_t scale = drive.SectorScale();
    return {drive.StartSector + scale * drive.Layout.ReservedSectors,
            drive.StartSector + scale * drive.Layout.FirstDataSector,
            scale * drive.Layout.SectorsPerCluster};
}

}  // namespace

std::int32_t DriveReadingRebuiltVolume(const TDriveList& Drives, const TFATdrive& Rebuilt) {
    if (!Rebuilt.Readable()) return -1;
    const DevicePlaces rebuilt = placesOf(Rebuilt);
    for (std::int32_t i = 0; i < Drives.Count(); ++i) {
        const TFATdrive* drive = FatDriveOf(Drives.Items(i));
        if (!drive || drive->Device != Rebuilt.Device || (drive->DriveFlags & kDriveWithoutBootSector) != 0 ||
            !drive->Readable())
            continue;
        if (placesOf(*drive) == rebuilt) return i;
    }
    return -1;
}

}  // namespace tarvik
