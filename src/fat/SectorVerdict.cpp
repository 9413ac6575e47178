#include "fat/SectorVerdict.h"

#include "fat/FatAnalyser.h"
#include "fat/SectorTests.h"

namespace tarvik::fat {

void JudgeFatPart(std::span<const std::uint8_t> Sector, TSectorVerdict& Verdict) {
    FatSectorMatch match;
    Verdict.FatJudged = true;
    Verdict.FatSector = IsFatSector(Sector, match);
    if (!Verdict.FatSector) return;
    Verdict.FatFirst = match.IsFirst;
    Verdict.FatType = match.FatType;
    Verdict.MaxCluster = match.MaxCluster;
}

void JudgeFolderPart(std::span<const std::uint8_t> Sector, TSectorVerdict& Verdict) {
    // The dot-entry test keeps no state: one analyser serves every thread.
    static const TFATAnalyser analyser;
    std::uint32_t dot = 0;
    Verdict.FoldersJudged = true;
    Verdict.FolderStart = analyser.ParseDotEntries(Sector, dot) && dot >= 2;
    Verdict.DotCluster = Verdict.FolderStart ? dot : 0;
    // The data-sector bound of the test wraps in 32 bits, as the estimate is only a guess.
    Verdict.DirLike = CheckDirectoryEntries(Sector, kOpenClusterEstimate * 128u, kOpenClusterEstimate);
    Verdict.SingleLabel = Verdict.DirLike && BufferHasSingleVolumeLabel(Sector);
}

TSectorVerdict JudgeLostDriveSector(std::span<const std::uint8_t> Sector, bool Fat, bool Folders) {
    TSectorVerdict verdict;
    verdict.BootSector = IsBootSector(Sector);
    if (Fat) JudgeFatPart(Sector, verdict);
    if (Folders) JudgeFolderPart(Sector, verdict);
    return verdict;
}

}  // namespace tarvik::fat
