/*
 * Walks from the file's first cluster, up to the number of clusters its size needs, either by the
 * drive's next free cluster or by the FAT as the mode says. It counts the clusters the drive marks
 * free and returns that count as a percentage of the need.
 */
#include "fat/Recoverable.h"

#include "fat/ChainTrail.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"

namespace tarvik {

std::uint8_t RecoverableShare(TFATdrive& Drive, const TFATFile& File, TFatMode Mode) {
    const std::uint32_t perCluster = Drive.Layout.BytesPerCluster;
    if (File.Size == 0) return 100;
    if (perCluster == 0) return 0;
    // The division rounds up: 5000 bytes with 4096-byte clusters need 2 clusters, and 1 free out
    // of 2 gives 50.
    const std::uint64_t needed = (std::uint64_t(File.Size) + perCluster - 1) / perCluster;
    std::uint64_t free = 0;
    std::uint32_t cluster = File.FirstCluster;
    fat::ChainTrail passed;
    for (std::uint64_t i = 0; i < needed && Drive.Layout.ValidCluster(cluster); ++i) {
        if (Drive.IsFreeCluster(cluster)) ++free;
        if (i + 1 == needed) break;
        passed.add(cluster);
        if (Mode.IsFreeClusters()) {
            const auto next = Drive.NextFreeCluster(cluster);
            if (!next) break;
            cluster = *next;
        } else {
            cluster = Drive.NextCluster(cluster, Mode);
            // A chain that ends, links nowhere or comes back reaches no further cluster.
            if (Mode.FollowsFatCopy() && (Drive.IsEndOfChain(cluster) || passed.contains(cluster))) break;
        }
    }
    return static_cast<std::uint8_t>(free * 100 / needed);
}

}  // namespace tarvik
