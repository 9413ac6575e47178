// TFATdrive: entries of the FAT copies and the directory cursor, each through its
// one-sector cache. Out-of-range cluster numbers are written to the log (level 3) only.
#include "fat/FatDrive.h"

#include "devices/Device.h"
#include "fat/FolderContinuation.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

using namespace fat;

namespace {

// Past a route's last cluster the folder has no more: an end-of-chain value of every FAT type.
constexpr std::uint32_t kEndOfRoute = 0x0FFFFFFF;

std::string rangeText(const char* what, const char* name, std::uint64_t value, std::uint64_t first,
                      std::uint64_t last) {
    return std::string(what) + " error, wrong parameter: " + name + " " + std::to_string(value) +
           " (valid range is " + std::to_string(first) + "-" + std::to_string(last) + ")";
}

}  // namespace

bool TFATdrive::readCached(std::uint32_t sector, std::optional<std::uint32_t>& cached,
                           std::span<std::uint8_t> buffer) {
    if (cached == sector) return true;
    // The device layer has asked the user already. A sector that could not be read counts as
    // zeros (a free FAT entry, the end of a folder) rather than as the bytes of the sector read
    // before it, and is not cached, so that a later walk tries it again.
    if (!readZeroedOnFailure(sector, buffer)) {
        cached.reset();
        return false;
    }
    cached = sector;
    return true;
}

bool TFATdrive::readZeroedOnFailure(std::uint32_t sector, std::span<std::uint8_t> buffer) {
    if (ReadSectors(sector, 1, true, buffer)) return true;
    std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
    if (unread_.count++ == 0) unread_.first = sector;
    return false;
}

std::string TFATdrive::UnreadSectorsText() const {
    if (unread_.count == 0) return {};
    const std::uint64_t absolute = std::uint64_t(StartSector) + std::uint64_t(unread_.first) * scale_;
    const bool pastEnd = Device && absolute >= Device->TotalSectors;
    return std::to_string(unread_.count) + (unread_.count == 1 ? " sector" : " sectors") +
           " of folders or of the FAT could not be read (the first, at " + PositionText(unread_.first, 0) +
           (pastEnd ? ", lies past the end of the source: the image is cut short" : ", gave a read error") +
           "); what is listed may be incomplete";
}

std::uint32_t TFATdrive::GetFatEntry(std::uint32_t N, std::uint8_t Copy) {
    if (N < 2 || N > Layout.MaxCluster()) {
        Context().Log(rangeText("GetFAT", "N", N, 2, Layout.MaxCluster()), 3);
        return 0;
    }
    // A copy the volume does not have would read sectors that are no FAT at all.
    if (!readable_ || Copy >= Layout.NumberOfFats) {
        Context().Log("GetFAT error, wrong parameter: FAT copy " + std::to_string(Copy + 1) + " (the volume has " +
                std::to_string(Layout.NumberOfFats) + ")",
            3);
        return 0;
    }
    const FatEntryLocation at = LocateFatEntry(Layout.FatType, N, Copy, Layout.BytesPerSector, Layout.FatSize,
                                               Layout.ReservedSectors);
    readCached(at.sector, fatCached_, sectorOf(fatBuffer_));
    if (at.straddles) {
        // Read every time: the cache names only the first sector of the pair.
        readZeroedOnFailure(at.sector + 1, sectorOf(fatBuffer_, 1));
    }
    return DecodeFatEntry(Layout.FatType, N, std::span(fatBuffer_).first(2 * SectorBytes()), at.within);
}

std::uint32_t TFATdrive::NextCluster(std::uint32_t Cluster, TFatMode Mode) {
    if (Mode.IsConsecutive()) return Cluster + 1;
    if (Mode.IsFreeClusters()) {
        if (!Layout.ValidCluster(Cluster)) return Cluster + 1;
        return NextFreeCluster(Cluster).value_or(static_cast<std::uint32_t>(Layout.MaxCluster() + 1));
    }
    return GetFatEntry(Cluster, Mode.CopyIndex());
}

bool TFATdrive::IsFreeCluster(std::uint32_t Cluster) {
    return Layout.ValidCluster(Cluster) && ClassifyFatEntry(Layout.FatType, GetFatEntry(Cluster, 0)) == feFree;
}

std::optional<std::uint32_t> TFATdrive::NextFreeCluster(std::uint32_t Cluster) {
    // Entries are read through the one-sector FAT cache: a run of taken clusters costs one
    // read per FAT sector.
    for (std::uint64_t c = std::uint64_t(Cluster) + 1; c <= Layout.MaxCluster(); ++c)
        if (IsFreeCluster(static_cast<std::uint32_t>(c))) return static_cast<std::uint32_t>(c);
    return std::nullopt;
}

std::uint32_t TFATdrive::routeNext(const TDirCursor& cursor, std::uint32_t cluster) {
    if (!cursor.Route) return NextCluster(cluster, FatMode);
    const auto& route = *cursor.Route;
    const auto at = std::find(route.begin(), route.end(), cluster);
    return at == route.end() || std::next(at) == route.end() ? kEndOfRoute : *std::next(at);
}

std::uint32_t TFATdrive::entryRouteNext(const TDirCursor& cursor, std::uint32_t cluster) {
    if (cursor.Route || !FatMode.IsConsecutive() || !Layout.ValidCluster(cluster) ||
        !Layout.ValidCluster(std::uint64_t(cluster) + 1))
        return routeNext(cursor, cluster);
    // Without a FAT the cluster after the last one holds whatever was written there: its
    // bytes are decoded as entries only when they are entries that can follow this cluster's.
    std::vector<std::uint8_t> here, next;
    if (!ReadClusterQuietly(cluster, here) || !ReadClusterQuietly(cluster + 1, next)) return kEndOfRoute;
    const FolderTail tail = TailAfter(here, {});
    return FitsFolder(next, tail, Layout.DataSectors, Layout.ClusterCount, false) == ContinuationFit::Fits ? cluster + 1
                                                                                                       : kEndOfRoute;
}

bool TFATdrive::logCursorStep(const CursorStep& step, const char* operation, const TDirCursor& cursor) {
    // A link read from a FAT is named by the place of its entry.
    const std::string link = !cursor.Route && FatMode.FollowsFatCopy() && Layout.ValidCluster(step.linkedFrom)
                                 ? FatEntryPlaceText(step.linkedFrom, FatMode.CopyIndex())
                                 : std::string();
    switch (step.kind) {
    case StepKind::Read: return true;
    case StepKind::OutOfRange:
        Context().Log(link + rangeText(operation, "cluster", step.badCluster, 0, Layout.MaxCluster()), 3);
        return false;
    case StepKind::Loop:
        Context().Log(link + operation + ": the cluster chain goes round in a loop; the walk ends at cluster " +
                std::to_string(step.badCluster),
            3);
        return false;
    case StepKind::PastVolume:
        Context().Log(std::string(operation) + ": sector " + std::to_string(step.sector) + " is past the end of the volume",
            3);
        return false;
    case StepKind::EndOfChain: return false;
    }
    return false;
}

bool TFATdrive::ReadDataSector(TDirCursor& Cursor, std::span<std::uint8_t> Buffer) {
    if (!readable_) return false;
    const CursorStep step =
        StepDataSector(Cursor, Layout, [this, &Cursor](std::uint32_t c) { return routeNext(Cursor, c); });
    if (!logCursorStep(step, "ReadDataSec", Cursor)) return false;
    readCached(step.sector, dirCached_, sectorOf(dirBuffer_));
    std::memcpy(Buffer.data(), dirBuffer_.data(), std::min<std::size_t>(Buffer.size(), SectorBytes()));
    return true;
}

bool TFATdrive::ReadNextEntry(TDirCursor& Cursor, std::span<std::uint8_t, 32> Entry) {
    if (!readable_) return false;
    const CursorStep step =
        StepEntry(Cursor, Layout, [this, &Cursor](std::uint32_t c) { return entryRouteNext(Cursor, c); });
    if (!logCursorStep(step, "GetNextRecord", Cursor)) return false;
    readCached(step.sector, dirCached_, sectorOf(dirBuffer_));
    std::memcpy(Entry.data(), dirBuffer_.data() + step.offset, Entry.size());
    return true;
}

}  // namespace tarvik
