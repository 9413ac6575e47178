/*
 * Gives the NTFS volumes a lost-drive search found their own drive-map entries, marked lost.
 * placeOf finds the file or disk behind the device and where the device starts in it. Each found
 * start sector becomes a byte offset there, and a volume is added unless one is already known at
 * that offset.
 */
#include "devices/FoundNtfsVolumesMap.h"

#include "devices/Device.h"
#include "platform/SourceVolumes.h"

#include <algorithm>

namespace tarvik {

namespace {

// The file or device behind Device and where Device starts in it.
std::optional<platform::MappedVolume> placeOf(const platform::DriveMap& map, const TDevice& device) {
    // A physical device maps to its BIOS disk entry; a logical one is found by letter, DriveNumber
    // 1 giving 'A' and 3 giving 'C'.
    if (device.Access == daPhysical) {
        const auto disk = map.disk(device.DriveNumber);
        if (!disk) return std::nullopt;
        platform::MappedVolume place;
        place.path = disk->path;
        place.image = disk->image;
        return place;
    }
    const auto volume = map.volume(static_cast<char>('A' + device.DriveNumber - 1));
    if (!volume) return std::nullopt;
    return volume;
}

}  // namespace

std::vector<char> MapFoundNtfsVolumes(platform::DriveMap& Map, const TDevice& Device,
                                      const std::vector<TFoundNtfsVolume>& Found) {
    std::vector<char> letters;
    const auto place = placeOf(Map, Device);
    if (!place || Found.empty()) return letters;
    // Sectors count at least 512 bytes: on a 512-byte device, found sector 2048 lies 1,048,576
    // bytes past the device's start.
    const std::uint64_t sectorBytes = std::max<std::uint32_t>(Device.BytesPerSector, 512);
    std::vector<std::uint64_t> ntfsStarts;
    if (const auto layout = platform::readSourceLayout(place->path, nullptr))
        for (const auto& v : layout->volumes)
            if (v.info.fileSystem == "NTFS") ntfsStarts.push_back(v.startByte);
    for (const TFoundNtfsVolume& found : Found) {
        const std::uint64_t offset = place->offset + found.StartSector * sectorBytes;
        // Starts the source's partition layout already names as NTFS are skipped, and below, so
        // are those an earlier call mapped.
        if (std::find(ntfsStarts.begin(), ntfsStarts.end(), offset) != ntfsStarts.end()) continue;
        const auto mapped = Map.volumes();
        if (std::any_of(mapped.begin(), mapped.end(),
                        [&](const auto& v) { return v.path == place->path && v.offset == offset; }))
            continue;
        platform::MappedVolume volume;
        volume.path = place->path;
        volume.type = platform::DriveType::Fixed;
        volume.image = place->image;
        volume.offset = offset;
        volume.length = found.SectorCount * sectorBytes;
        volume.lost = true;
        Map.addVolume(volume);
        // The new letter is read back by path and offset; a volume the map did not take adds no
        // letter.
        const auto now = Map.volumes();
        const auto it = std::find_if(now.begin(), now.end(),
                                     [&](const auto& v) { return v.path == place->path && v.offset == offset; });
        if (it != now.end()) letters.push_back(it->letter);
    }
    return letters;
}

}  // namespace tarvik
