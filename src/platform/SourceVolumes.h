// The volumes of one source as the drive map takes it: a disk image (or disk) with a
// partition table holds one volume per partition, any other source is one volume. Each is
// probed for its file system, label and serial number, and the unallocated stretches of a
// partitioned disk are found where a lost partition could lie.
#pragma once

#include "platform/ByteSource.h"
#include "platform/RawDevices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

struct SourceVolume {
    std::uint64_t startByte = 0;
    std::uint64_t lengthBytes = 0;
    std::uint8_t mbrType = 0;      // 0 for a source that is one volume
    VolumeInformation info;        // fileSystem "" when the probe knows none
};

struct SourceLayout {
    std::shared_ptr<ByteSource> source;
    bool partitioned = false;
    std::vector<SourceVolume> volumes;  // in partition-table order
};

// Opens path read-only and lists its volumes; nullopt with *error when it cannot be opened.
std::optional<SourceLayout> readSourceLayout(const std::string& path, std::string* error);

// A source over one volume of the layout.
std::unique_ptr<ByteSource> openVolumeOf(const SourceLayout& layout, const SourceVolume& volume);

struct FreeStretch {
    std::uint64_t startByte = 0;
    std::uint64_t lengthBytes = 0;
};
// The stretches longer than minBytes that no partition covers, between the first
// partition's start and the end of the disk (the space before it holds the table).
std::vector<FreeStretch> unallocatedStretches(const SourceLayout& layout, std::uint64_t minBytes);

}  // namespace tarvik::platform
