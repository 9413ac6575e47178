#include "fat/FolderContinuation.h"

#include "fat/DirEntry.h"
#include "fat/SectorTests.h"

namespace tarvik::fat {

namespace {

EntryBytes entryAt(std::span<const std::uint8_t> cluster, std::size_t index) {
    return cluster.subspan(index * kDirEntryBytes).first<kDirEntryBytes>();
}

}  // namespace

FolderTail TailAfter(std::span<const std::uint8_t> Cluster, const FolderTail& Before) {
    FolderTail tail = Before;
    for (std::size_t i = 0; (i + 1) * kDirEntryBytes <= Cluster.size(); ++i) {
        const EntryBytes entry = entryAt(Cluster, i);
        if (IsEndOfFolder(entry)) return {true, std::nullopt};
        tail.OpenLongName = IsLongNamePiece(entry) ? std::optional<std::uint8_t>(LongNameChecksum(entry)) : std::nullopt;
    }
    return tail;
}

ContinuationFit FitsDeletedFolder(std::span<const std::uint8_t> Cluster, const FolderTail& Tail,
                                  std::uint32_t DataSectors, std::uint32_t ClusterCount) {
    if (Cluster.size() < kDirEntryBytes) return ContinuationFit::NotFolderEntries;
    const EntryBytes first = entryAt(Cluster, 0);
    if ((first[11] & kAttrFolder) != 0 && first[11] != kAttrLongName && FormatShortName(first) == ".")
        return ContinuationFit::StartsFolder;
    const std::size_t entries = CheckFolderEntriesToEnd(Cluster, DataSectors, ClusterCount);
    if (entries == 0) return ContinuationFit::NotFolderEntries;
    for (std::size_t i = 0; i < entries; ++i)
        if (!IsDeletedEntry(entryAt(Cluster, i))) return ContinuationFit::LiveEntry;
    if (Tail.OpenLongName && IsLongNamePiece(first) && LongNameChecksum(first) != *Tail.OpenLongName)
        return ContinuationFit::BrokenLongName;
    return ContinuationFit::Fits;
}

}  // namespace tarvik::fat
