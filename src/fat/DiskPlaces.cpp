// Where on the device a volume sector's byte lies, as the messages about FAT entries and
// folder entries name it: in the device's own sectors, which the drive list counts in.
#include "fat/FatDrive.h"

#include "devices/Device.h"
#include "fat/FatEntry.h"
#include "util/DiskPosition.h"

namespace tarvik {

std::string TFATdrive::PositionText(std::uint32_t VolumeSector, std::uint32_t Within) const {
    const std::uint32_t deviceBytes = Device && Device->BytesPerSector != 0 ? Device->BytesPerSector
                                                                            : fat::kFatSectorBytes;
    const std::uint64_t byte =
        (std::uint64_t(StartSector) + std::uint64_t(VolumeSector) * scale_) * deviceBytes + Within;
    return DiskPositionText(byte, deviceBytes);
}

std::string TFATdrive::PlaceText(std::uint32_t VolumeSector, std::uint32_t Within) const {
    return PositionText(VolumeSector, Within) + ": ";
}

std::string TFATdrive::FatEntryPositionText(std::uint32_t N, std::uint8_t Copy) const {
    const fat::FatEntryLocation at = fat::LocateFatEntry(Layout.FatType, N, Copy, SectorBytes(), Layout.FatSize,
                                                         Layout.ReservedSectors);
    return PositionText(at.sector, at.within);
}

std::string TFATdrive::FatEntryPlaceText(std::uint32_t N, std::uint8_t Copy) const {
    return FatEntryPositionText(N, Copy) + ": ";
}

std::string TFATdrive::ChainCutPlace(const TChainPosition& P, TFatMode Mode) const {
    // Ended, BadLink and Looped come from the link of the cluster the reader stands on; a
    // consecutive read that runs off the volume read no link.
    const bool fromLink = P.Cut == ChainCut::Ended || P.Cut == ChainCut::BadLink || P.Cut == ChainCut::Looped;
    if (!fromLink || !Mode.FollowsFatCopy() || !Layout.ValidCluster(P.CurrentCluster)) return {};
    return " (FAT entry at " + FatEntryPositionText(P.CurrentCluster, Mode.CopyIndex()) + ")";
}

}  // namespace tarvik
