// Whether a cluster can continue a deleted folder. A deleted folder's FAT entries are freed,
// so after its first cluster nothing links on; where the folder grew while other clusters
// were being taken, its later clusters lie further on among the free ones. Pure: each test
// takes the bytes of a cluster; the drive's search (DeletedFolderRoute.cpp) reads them.
//
// A cluster continues the folder when
//   - it does not start a folder of its own (no "." entry first),
//   - its entries up to the end entry pass the directory-sector test (SectorTests.h),
//   - every one of them is deleted: a folder is emptied before it is removed, so a live entry
//     belongs to another folder,
//   - a long name that the cluster before left open goes on with pieces of the same checksum
//     or ends with its short entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::fat {

// What the clusters of a folder read so far leave open for the next one.
struct FolderTail {
    bool Ended = false;                        // an end entry came: no cluster follows
    std::optional<std::uint8_t> OpenLongName;  // the last entry was a long-name piece of this checksum
};

// The tail after Cluster, read behind Before.
FolderTail TailAfter(std::span<const std::uint8_t> Cluster, const FolderTail& Before);

enum class ContinuationFit { Fits, StartsFolder, NotFolderEntries, LiveEntry, BrokenLongName };

// Whether Cluster can follow a folder whose clusters so far left Tail, on a volume of
// DataSectors data sectors and ClusterCount clusters.
ContinuationFit FitsDeletedFolder(std::span<const std::uint8_t> Cluster, const FolderTail& Tail,
                                  std::uint32_t DataSectors, std::uint32_t ClusterCount);

}  // namespace tarvik::fat
