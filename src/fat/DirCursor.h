// The directory cursor: which sector, and which 32-byte entry in it, comes next when a
// folder or a run of data sectors is walked one sector or one entry at a time. Pure: the
// next cluster comes from a function the drive supplies (FAT copy k, or simply + 1), and the
// drive reads the sector the step names.
//
// Cluster mode follows clusters; sector mode (Cluster 0: the FAT12/16 fixed root directory,
// a folder found by sector) goes on sector by sector from Sector. Index counts sectors in
// the cluster (data sectors) or entries in the cluster or sector (directory entries).
#pragma once

#include "fat/FatBootRecord.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::fat {

struct TDirCursor {
    std::uint32_t Cluster = 0;
    std::uint32_t Sector = 0;
    std::uint16_t Index = 0;
    // Clusters moved on so far. A chain has at most ClusterCount clusters, so a walk that
    // moves on more often goes round in a loop and is ended.
    std::uint32_t ClusterMoves = 0;
    // Entries handed out by the folder reader; a folder holds at most kMaxFolderEntries, so a
    // walk that meets no end entry stops there.
    std::uint32_t EntriesRead = 0;
    // The clusters of a folder the FAT no longer links (a deleted one), in order: the walk
    // moves along them and ends after the last. Not owned.
    const std::vector<std::uint32_t>* Route = nullptr;
    // Where the entry last handed out lies (volume sector, byte in it), for messages about it.
    std::uint32_t EntrySector = 0;
    std::uint32_t EntryOffset = 0;
};

// 65536 entries of 32 bytes: the most a FAT folder can hold (2 MiB).
inline constexpr std::uint32_t kMaxFolderEntries = 65536;

enum class StepKind { Read, EndOfChain, OutOfRange, Loop, PastVolume };

struct CursorStep {
    StepKind kind = StepKind::Read;
    std::uint32_t sector = 0;  // volume-relative sector to read
    std::uint32_t offset = 0;  // byte offset of the entry in it (entries only)
    std::uint32_t badCluster = 0;  // the cluster of an OutOfRange step
    std::uint32_t linkedFrom = 0;  // OutOfRange or Loop after a move: the cluster whose link was followed
};

// The next cluster after Cluster: a FAT entry value or Cluster + 1.
using NextClusterFn = std::function<std::uint32_t(std::uint32_t)>;

// Moves the cursor to the next data sector (Index counts sectors). On Read, Index is
// already advanced past the sector named.
CursorStep StepDataSector(TDirCursor& c, const FatLayout& layout, const NextClusterFn& next);
// Moves the cursor to the next 32-byte directory entry (Index counts entries).
CursorStep StepEntry(TDirCursor& c, const FatLayout& layout, const NextClusterFn& next);

}  // namespace tarvik::fat
