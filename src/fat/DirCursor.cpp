#include "fat/DirCursor.h"

#include "fat/FatEntry.h"

namespace tarvik::fat {

namespace {

constexpr std::uint32_t kEntryBytes = 32;

// Moves to the next cluster when the current one is used up. Returns a step kind other than
// Read when the walk must end here.
StepKind moveOn(TDirCursor& c, const FatLayout& layout, const NextClusterFn& next) {
    if (c.ClusterMoves >= layout.ClusterCount) return StepKind::Loop;
    const std::uint32_t value = next(c.Cluster);
    if (IsEndOfChain(layout.FatType, value)) return StepKind::EndOfChain;
    ++c.ClusterMoves;
    c.Cluster = value;
    c.Index = 0;
    // A bad mark or a link past the volume cannot be read: ended here rather than reading
    // a sector that belongs to no cluster.
    if (c.Cluster > layout.MaxCluster()) return StepKind::OutOfRange;
    return StepKind::Read;
}

CursorStep pastVolumeOr(const FatLayout& layout, std::uint32_t sector, std::uint32_t offset) {
    // Sector mode does not know where its area ends: the volume's end is the bound.
    if (sector >= layout.TotalSectors) return {StepKind::PastVolume, sector, offset, 0};
    return {StepKind::Read, sector, offset, 0};
}

}  // namespace

CursorStep StepDataSector(TDirCursor& c, const FatLayout& layout, const NextClusterFn& next) {
    if (c.Cluster > layout.MaxCluster()) return {StepKind::OutOfRange, 0, 0, c.Cluster};
    if (c.Cluster != 0) {
        if (c.Index >= layout.SectorsPerCluster) {
            const std::uint32_t from = c.Cluster;
            const StepKind moved = moveOn(c, layout, next);
            if (moved != StepKind::Read) return {moved, 0, 0, c.Cluster, from};
        }
    }
    std::uint32_t sector = 0;
    if (c.Cluster != 0) {
        sector = layout.ClusterToSector(c.Cluster) + c.Index;
    } else {
        if (c.Index != 0) {
            c.Index = 0;
            ++c.Sector;
        }
        sector = c.Sector;
    }
    const CursorStep step = pastVolumeOr(layout, sector, 0);
    if (step.kind == StepKind::Read) ++c.Index;
    return step;
}

CursorStep StepEntry(TDirCursor& c, const FatLayout& layout, const NextClusterFn& next) {
    if (c.Cluster > layout.MaxCluster()) return {StepKind::OutOfRange, 0, 0, c.Cluster};
    const std::uint32_t perSector = layout.BytesPerSector / kEntryBytes;
    if (perSector == 0) return {StepKind::OutOfRange, 0, 0, c.Cluster};
    if (c.Cluster != 0) {
        if (c.Index >= layout.BytesPerCluster / kEntryBytes) {
            const std::uint32_t from = c.Cluster;
            const StepKind moved = moveOn(c, layout, next);
            if (moved != StepKind::Read) return {moved, 0, 0, c.Cluster, from};
        }
    }
    std::uint32_t sector = 0;
    if (c.Cluster != 0) {
        sector = layout.ClusterToSector(c.Cluster) + (std::uint32_t(c.Index) * kEntryBytes) / layout.BytesPerSector;
    } else {
        if (c.Index >= perSector) {
            c.Index = 0;
            ++c.Sector;
        }
        sector = c.Sector;
    }
    const CursorStep step = pastVolumeOr(layout, sector, (c.Index % perSector) * kEntryBytes);
    if (step.kind == StepKind::Read) {
        ++c.Index;
        c.EntrySector = step.sector;
        c.EntryOffset = step.offset;
    }
    return step;
}

}  // namespace tarvik::fat
