// TFATAnalyser: the sector analyser of a FAT drive, created and freed with it: the
// classification of FAT entry values, the 8.3 name of an entry, and the test whether a
// cluster starts a folder (its "." and ".." entries). The analysis of sectors for lost data
// comes with the lost-data search.
#pragma once

#include "fat/DirEntry.h"
#include "fat/FatEntry.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvik {

class TFATdrive;

class TFATAnalyser {
public:
    fat::TFatEntryClass ClassifyFatEntry(std::uint8_t FatType, std::uint32_t Value) const {
        return fat::ClassifyFatEntry(FatType, Value);
    }
    std::string FormatShortName(fat::EntryBytes Entry) const { return fat::FormatShortName(Entry); }
    // The folder entries "." and ".." open the folder at (Cluster, Sector) of Drive; a failed
    // read gives false.
    bool IsSubdirectoryStart(TFATdrive& Drive, std::uint32_t Cluster, std::uint32_t Sector) const;
    // The same test on the first two entries of Buffer; DotCluster is the first cluster of ".".
    bool ParseDotEntries(std::span<const std::uint8_t> Buffer, std::uint32_t& DotCluster) const;
};

}  // namespace tarvik
