// A FAT file's bytes for the viewer: a TFATStream read at any offset.
#pragma once

#include "devices/FileBytes.h"
#include "fat/FatStream.h"

namespace tarvik {

class FatFileBytes : public FileBytes {
public:
    FatFileBytes(TFATdrive& Drive, TFatMode FatMode, std::uint32_t Size, std::uint32_t FirstCluster)
        : stream_(Drive, FatMode, Size, FirstCluster) {}

    std::uint64_t Size() const override { return stream_.Size(); }
    std::uint64_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) override;

private:
    TFATStream stream_;
};

}  // namespace tarvik
