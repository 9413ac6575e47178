#include "fat/FolderContinuation.h"

#include "fat/DirEntry.h"

namespace tarvik::fat {

namespace {

EntryBytes entryAt(std::span<const std::uint8_t> cluster, std::size_t index) {
    return cluster.subspan(index * kDirEntryBytes).first<kDirEntryBytes>();
}

bool startsFolder(EntryBytes first) {
    return (first[direntry::kAttributes] & kAttrFolder) != 0 && first[direntry::kAttributes] != kAttrLongName && FormatShortName(first) == ".";
}

// The first entry of a cluster goes on from what the cluster before left open. Deleted
// pieces all carry the marker where the ordinal was: only their checksum ties them.
bool carriesOn(EntryBytes first, const FolderTail& tail) {
    const auto& open = tail.OpenLongName;
    const bool piece = IsLongNamePiece(first);
    const bool deleted = IsDeletedEntry(first);
    if (!open) return !piece || deleted || (first[0] & kLongNameFirst) != 0;
    if (piece) {
        if (deleted) return LongNameChecksum(first) == open->Checksum;
        return (first[0] & kLongNameFirst) == 0 && ContinuesLongNameRun(open, first);
    }
    // A live run ends with its piece 1 and the short entry whose checksum it carries.
    if (deleted || open->Ordinal == 0) return true;
    return open->Ordinal == 1 && ShortNameChecksum(first) == open->Checksum;
}

}  // namespace

FolderTail TailAfter(std::span<const std::uint8_t> Cluster, const FolderTail& Before) {
    FolderTail tail = Before;
    for (std::size_t i = 0; (i + 1) * kDirEntryBytes <= Cluster.size(); ++i) {
        const EntryBytes entry = entryAt(Cluster, i);
        if (IsEndOfFolder(entry)) return {true, std::nullopt};
        tail.OpenLongName = IsLongNamePiece(entry)
                                ? std::optional<LongNameRun>(LongNameRun{LongNameChecksum(entry), PieceOrdinal(entry)})
                                : std::nullopt;
    }
    return tail;
}

ContinuationFit FitsFolder(std::span<const std::uint8_t> Cluster, const FolderTail& Tail, std::uint32_t DataSectors,
                           std::uint32_t ClusterCount, bool OnlyDeleted) {
    if (Cluster.size() < kDirEntryBytes) return ContinuationFit::NotFolderEntries;
    const EntryBytes first = entryAt(Cluster, 0);
    if (startsFolder(first)) return ContinuationFit::StartsFolder;
    const std::size_t entries = CheckFolderEntriesToEnd(Cluster, DataSectors, ClusterCount, true);
    if (entries == 0) return ContinuationFit::NotFolderEntries;
    if (OnlyDeleted)
        for (std::size_t i = 0; i < entries; ++i)
            if (!IsDeletedEntry(entryAt(Cluster, i))) return ContinuationFit::LiveEntry;
    if (!carriesOn(first, Tail)) return ContinuationFit::BrokenLongName;
    return ContinuationFit::Fits;
}

bool IsLaterFolderCluster(std::span<const std::uint8_t> Cluster, std::uint32_t DataSectors,
                          std::uint32_t ClusterCount) {
    if (Cluster.size() < kDirEntryBytes || startsFolder(entryAt(Cluster, 0))) return false;
    const std::size_t entries = CheckFolderEntriesToEnd(Cluster, DataSectors, ClusterCount, true);
    if (entries == 0) return false;
    // Nothing links such a cluster to a folder, so it must look written by a file system
    // throughout: every short entry has a name that does not start with a blank and the date
    // it was written (a few bytes of text before zeros pass the entry rules otherwise).
    for (std::size_t i = 0; i < entries; ++i) {
        const EntryBytes e = entryAt(Cluster, i);
        if (IsLongNamePiece(e)) continue;
        if (e[0] == ' ' || DecodeDirEntry(e).Date == 0) return false;
    }
    return true;
}

}  // namespace tarvik::fat
