// TFATAnalyser: the sector analyser of a FAT drive, created and freed with it. Here only its
// classification of FAT entry values; the analysis of sectors comes with the lost-data search.
#pragma once

#include "fat/FatEntry.h"

#include <cstdint>

namespace tarvik {

class TFATAnalyser {
public:
    fat::TFatEntryClass ClassifyFatEntry(std::uint8_t FatType, std::uint32_t Value) const {
        return fat::ClassifyFatEntry(FatType, Value);
    }
};

}  // namespace tarvik
