// Putting grown folders back together after their FAT is gone. A folder whose directory grew
// past one cluster went on in a cluster taken when it grew, often far from its first; after
// a quick format nothing records where. The lost-data search finds such later clusters by
// their bytes (they hold entries but do not open with "." and "..") and joins each to the
// folder it continues, on this evidence:
//   - hard: the cluster before is full (no end entry); a long name open at its end goes on
//     with the next piece or ends with its short entry; no live short name is in both; the
//     ".." of a subfolder listed in the later cluster names the folder; a folder that some
//     lost folder's ".." names, but that does not list it yet, does not end with a cluster
//     that does not list it either;
//   - soft, to choose among the folders that remain: the cluster before took an entry at
//     the moment the later cluster's first entry was created, or shortly before; of two
//     later clusters, the older goes first; the later cluster lies shortly after the data of
//     the last entry before it (clusters are taken in turn as files grow).
// Pure: the search reads the clusters and describes them; this decides.
#pragma once

#include "fat/FolderContinuation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::fat {

// What one cluster of folder entries says for the join.
struct FolderClusterFacts {
    std::uint32_t Cluster = 0;
    FolderTail Tail;                          // what it leaves open for a cluster after it
    std::array<std::uint8_t, 32> FirstEntry{};
    std::vector<std::array<std::uint8_t, 11>> LiveNames;  // short names of live entries, sorted
    std::vector<std::uint32_t> Subfolders;                // first clusters of live folder entries, sorted
    // The creation stamp (10 ms steps) of its first item.
    std::optional<std::uint64_t> FirstCreated;
    std::vector<std::uint64_t> Created;  // every item's creation stamp, sorted
    std::uint32_t LastDataEnd = 0;  // last cluster of the last item's data (0: none)
    // Set by the search for a cluster that does not start a folder: the first cluster of the
    // folder that the ".." entries of its subfolders name.
    std::optional<std::uint32_t> Parent;
};

// Describes Cluster's bytes on a volume of BytesPerCluster-byte clusters.
FolderClusterFacts DescribeFolderCluster(std::uint32_t Cluster, std::span<const std::uint8_t> Bytes,
                                         std::uint32_t BytesPerCluster);

// A folder as walked so far: its first cluster and its last cluster read, and the folders
// whose ".." names it that none of its clusters read so far lists.
struct FolderEnd {
    std::uint32_t Folder = 0;
    FolderClusterFacts Last;
    std::vector<std::uint32_t> Unlisted;
};

// Where one later cluster goes: after folder end Folders[Index], or after later cluster
// Later[Index] when AfterLater.
struct LaterClusterJoin {
    std::size_t Later = 0;
    std::size_t Index = 0;
    bool AfterLater = false;
};

// The joins that the evidence supports; each folder end and each later cluster is followed by
// at most one later cluster, and no later cluster follows itself round a loop. Later clusters
// that join nothing are left out.
std::vector<LaterClusterJoin> JoinLaterClusters(const std::vector<FolderEnd>& Folders,
                                                const std::vector<FolderClusterFacts>& Later);

}  // namespace tarvik::fat
