#include "platform/SourceVolumes.h"

#include "platform/DriveMap.h"
#include "platform/PartitionLayout.h"
#include "platform/VolumeProbe.h"

#include <algorithm>

namespace tarvik::platform {

std::optional<SourceLayout> readSourceLayout(const std::string& path, std::string* error) {
    std::shared_ptr<ByteSource> source = openFileSource(path, error);
    if (!source) return std::nullopt;
    SourceLayout layout;
    layout.source = source;
    layout.partitioned = classifyImage(*source) == ImageKind::Disk;
    if (!layout.partitioned) {
        SourceVolume whole{0, source->size(), 0, {}};
        if (auto info = probeVolume(*source)) whole.info = *info;
        layout.volumes.push_back(whole);
        return layout;
    }
    for (const auto& part : listPartitions(*source)) {
        SourceVolume volume{part.startByte, part.lengthBytes, part.mbrType, {}};
        SliceSource slice(source, part.startByte, part.lengthBytes);
        if (auto info = probeVolume(slice)) volume.info = *info;
        layout.volumes.push_back(volume);
    }
    return layout;
}

std::unique_ptr<ByteSource> openVolumeOf(const SourceLayout& layout, const SourceVolume& volume) {
    return std::make_unique<SliceSource>(layout.source, volume.startByte, volume.lengthBytes);
}

std::vector<FreeStretch> unallocatedStretches(const SourceLayout& layout, std::uint64_t minBytes) {
    std::vector<FreeStretch> free;
    if (!layout.partitioned || layout.volumes.empty()) return free;
    std::vector<SourceVolume> parts = layout.volumes;
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.startByte < b.startByte; });
    std::uint64_t at = parts.front().startByte;
    const auto gapTo = [&](std::uint64_t end) {
        if (end > at && end - at > minBytes) free.push_back({at, end - at});
    };
    for (const auto& p : parts) {
        gapTo(p.startByte);
        at = std::max(at, p.startByte + p.lengthBytes);
    }
    gapTo(layout.source->size());
    return free;
}

}  // namespace tarvik::platform
