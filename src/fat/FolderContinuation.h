// Whether a cluster can continue a folder whose FAT chain is gone. A deleted folder's FAT
// entries are freed, and a quick format clears the whole FAT, so after a folder's first
// cluster nothing links on; where the folder grew while other clusters were being taken, its
// later clusters lie further on. Pure: each test takes the bytes of a cluster; the searches
// (DeletedFolderRoute.cpp, LostFolderJoin.cpp) read them.
//
// A cluster continues the folder when
//   - it does not start a folder of its own (no "." entry first),
//   - its entries up to the end entry pass the folder-entry test (SectorTests.h),
//   - for a deleted folder, every one of them is deleted: a folder is emptied before it is
//     removed, so a live entry belongs to another folder,
//   - a long name that the cluster before left open goes on with its next piece or ends
//     with a short entry of its checksum, and none is opened in the middle otherwise.
#pragma once

#include "fat/SectorTests.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::fat {

// What the clusters of a folder read so far leave open for the next one.
struct FolderTail {
    bool Ended = false;                        // an end entry came: no cluster follows
    std::optional<LongNameRun> OpenLongName;   // the last entry was a long-name piece of this run
};

// The tail after Cluster, read behind Before.
FolderTail TailAfter(std::span<const std::uint8_t> Cluster, const FolderTail& Before);

enum class ContinuationFit { Fits, StartsFolder, NotFolderEntries, LiveEntry, BrokenLongName };

// Whether Cluster can follow a folder whose clusters so far left Tail, on a volume of
// DataSectors data sectors and ClusterCount clusters; with OnlyDeleted, a deleted folder.
ContinuationFit FitsFolder(std::span<const std::uint8_t> Cluster, const FolderTail& Tail, std::uint32_t DataSectors,
                           std::uint32_t ClusterCount, bool OnlyDeleted);
inline ContinuationFit FitsDeletedFolder(std::span<const std::uint8_t> Cluster, const FolderTail& Tail,
                                         std::uint32_t DataSectors, std::uint32_t ClusterCount) {
    return FitsFolder(Cluster, Tail, DataSectors, ClusterCount, true);
}

// Cluster holds folder entries but does not start a folder: a later cluster of some folder,
// which may open inside a long name that its predecessor began. Its short entries must have
// a name that starts with no blank and a write date.
bool IsLaterFolderCluster(std::span<const std::uint8_t> Cluster, std::uint32_t DataSectors,
                          std::uint32_t ClusterCount);

}  // namespace tarvik::fat
