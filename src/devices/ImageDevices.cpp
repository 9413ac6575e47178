/*
 * Attaches a user-named image path to the drive map and wraps what it became in a device.
 * AddImageDevice looks for a BIOS disk with that path first, then a drive letter, and builds
 * either a partitioned physical device with the fixed physical sector size or an unpartitioned
 * logical device with the volume's sector size. Both devices share the list's read cache.
 */
#include "devices/ImageDevices.h"

#include "devices/DeviceList.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "platform/DriveMap.h"

#include <memory>

namespace tarvik {

namespace {

std::unique_ptr<TDevice> diskDevice(EngineContext& engine, std::uint8_t number, const std::shared_ptr<TReadCache>& cache) {
    TDriveGeometry g;
    // Failing geometry or a source that will not open gives null, so the caller tries the next
    // entry or reports the path.
    if (!GetPhysicalGeometry(engine, number, g)) return nullptr;
    auto source = OpenPhysicalSource(engine, number, nullptr);
    if (!source) return nullptr;
    auto device = std::make_unique<TDevice>(engine, std::move(source), cache);
    device->Access = daPhysical;
    device->DriveNumber = number;
    device->Kind = dkFixed;
    device->TotalSectors = PhysicalSectorCount(g);
    device->BytesPerSector = static_cast<std::uint16_t>(kPhysicalSectorBytes);
    // Bit 1 of Partitioned makes DetectDrives walk the partition tables; a volume device (0)
    // becomes a single drive.
    device->Partitioned = 1;
    return device;
}

std::unique_ptr<TDevice> volumeDevice(EngineContext& engine, char letter, const std::shared_ptr<TReadCache>& cache) {
    // Letter 'C' gives index 3, the numbering the logical geometry and source calls take.
    const auto index = static_cast<std::uint8_t>(letter - 'A' + 1);
    TDriveGeometry g;
    if (!GetLogicalGeometry(engine, index, g)) return nullptr;
    auto source = OpenLogicalSource(engine, index, g.BytesPerSector, nullptr);
    if (!source) return nullptr;
    auto device = std::make_unique<TDevice>(engine, std::move(source), cache);
    device->Access = daLogical;
    device->DriveNumber = index;
    device->Kind = dkFixed;
    device->TotalSectors = g.TotalSectors;
    device->BytesPerSector = static_cast<std::uint16_t>(g.BytesPerSector);
    device->Partitioned = 0;
    return device;
}

}  // namespace

TDevice* AddImageDevice(TDeviceList& devices, const std::string& path, std::string* error) {
    auto& map = DisksOf(devices.Engine).Map();
    if (!map.attachImage(path, error)) return nullptr;
    std::unique_ptr<TDevice> device;
    const auto disks = map.disks();
    // Entries listed last are tried first, and each loop stops at the first device built.
    for (auto it = disks.rbegin(); it != disks.rend() && !device; ++it)
        if (it->image && it->path == path) device = diskDevice(devices.Engine, it->biosNumber, devices.Cache);
    if (!device) {
        const auto volumes = map.volumes();
        for (auto it = volumes.rbegin(); it != volumes.rend() && !device; ++it)
            if (it->image && it->path == path) device = volumeDevice(devices.Engine, it->letter, devices.Cache);
    }
    if (!device) {
        if (error) *error = path + ": cannot be read as a disk or a volume";
        return nullptr;
    }
    TDevice* added = devices.Add(std::move(device));
    // The name is taken after adding because the list names a device by its index.
    added->Name = devices.GetName(devices.IndexOf(added), true);
    return added;
}

}  // namespace tarvik
