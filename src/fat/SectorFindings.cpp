/*
 * Turns one sector into at most one finding. The tests run in order: boot sector, FAT sector,
 * folder start, directory sector, file start, and the first one that matches wins. Only the
 * file-type test sees the whole window. Stream hits go through StreamRun, so a run of them is
 * reported only once.
 */
#include "fat/SectorFindings.h"

#include "fat/FatAnalyser.h"
#include "fat/FatDrive.h"

namespace tarvik::fat {

namespace {

constexpr std::size_t kSectorBytes = 512;
// Before a volume is known, the folder test takes any cluster number and any size.
constexpr std::uint32_t kAnyClusterCount = 4294967294u;

}  // namespace

RebuiltVolumeFinding RebuiltVolumeOf(const TFATdrive& Drive) {
    const FatLayout& L = Drive.Layout;
    return {Drive.StartSector + L.ReservedSectors, L.NumberOfFats, L.FatSize, L.SectorsPerCluster,
            Drive.StartSector + L.FirstDataSector, L.RootCluster, Drive.Name};
}

std::optional<SectorFinding> SectorClassifier::Classify(TDevice& Device, const TFATAnalyser& Analyser,
                                                        std::uint32_t Sector, std::span<const std::uint8_t> Window) {
    // The structure tests see only the first 512 bytes; a shorter window is taken whole.
    const auto s = Window.first(std::min(Window.size(), kSectorBytes));
    if (IsBootSector(s)) {
        const std::uint32_t distance = Analyser.BackupBootSectorDistance(Device, Sector, s);
        if (distance == 0) return BootSectorFinding{};
        // A distance of 0 means the analyser found no FAT32 backup, so the finding names no
        // volume.
        return BootSectorFinding{Sector - distance};
    }
    FatSectorMatch fatMatch;
    if (IsFatSector(s, fatMatch)) return FatSectorFinding{fatMatch};
    std::uint32_t dotCluster = 0;
    if (Analyser.ParseDotEntries(s, dotCluster)) return FolderStartFinding{dotCluster};
    if (CheckDirectoryEntries(s, kAnyClusterCount * 128u, kAnyClusterCount))
        return DirectorySectorFinding{BufferHasSingleVolumeLabel(s)};
    const auto hit = DetectFileStart(Window);
    if (!hit) return std::nullopt;
    if (hit->Stream) {
        const bool continues = streams_.Continues(Sector, *hit);
        // The check against the earlier hits comes before the record, and every hit is recorded,
        // including one that is not shown.
        streams_.Record(Sector, *hit);
        if (continues) return std::nullopt;
    }
    return FileStartFinding{*hit};
}

}  // namespace tarvik::fat
