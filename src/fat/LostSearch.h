// The lost-data search of a FAT drive (TFATdrive::SearchLostData, LostSearch.cpp): folders
// and files that no directory names any more. It walks the live tree and marks the clusters
// it accounts for, looks for root folders in the sectors of a FAT12/16 root area, then
// examines every cluster of the range that is still unmarked: a cluster that starts a folder
// ("." and ".."), holds a root folder (plausible entries, one volume label) or starts a file
// of a known type becomes an item of the Lost folder.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

struct LostSearchSettings {
    std::uint32_t First = 2;
    std::uint32_t Last = 0;  // inclusive; the part outside the volume's clusters is left out
    bool FindLostFiles = true;
    std::uint32_t LostDefaultSize = 1474560;
    // Lost files take their size from their own structure where the format says it.
    bool EstimateSizes = false;
};

struct LostSearchReport {
    // The range examined, within the volume; First > Last when it held no cluster of it.
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    std::uint32_t Folders = 0;  // lost folders and root folders in the Lost folder
    std::uint32_t Files = 0;
    std::uint32_t SizesEstimated = 0;  // lost files whose size came from their contents
    bool Cancelled = false;
    // A failed read was answered Abort: the search ended there, keeping what it found.
    bool ReadAborted = false;
    // The range ran past the device's end (a truncated image): Last is the last cluster the
    // device holds, and the clusters after it were not searched.
    bool PastDeviceEnd = false;
};

// "Scanning cluster %D" and the other progress lines.
std::string ScanningClusterText(std::uint32_t Cluster);

}  // namespace tarvik
