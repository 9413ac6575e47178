// TDeviceList: every device the program can read, in the order found (BIOS drive numbers
// 0..255, then the FAT-formatted drive letters A..Z), owned by the list.
#pragma once

#include "devices/Device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

class Progress;

class TDeviceList {
public:
    // The devices found carry `engine` and share `cache` (the context's unless given another).
    explicit TDeviceList(EngineContext& engine, std::shared_ptr<TReadCache> cache = nullptr)
        : Engine(engine), Cache(cache ? std::move(cache) : ReadCacheOf(engine)) {}
    ~TDeviceList() { Clear(); }
    TDeviceList(const TDeviceList&) = delete;
    TDeviceList& operator=(const TDeviceList&) = delete;

    void Clear();
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    TDevice* Items(std::int32_t Index) const;  // null outside 0..Count-1
    std::int32_t IndexOf(const TDevice* Device) const;
    // "fixed disk #2   (37.27 GB)"; without size "fixed disk #2"; "" outside the list.
    std::string GetName(std::int32_t Index, bool WithSize) const;
    // Appends every device found; the caller clears the list first. Progress may be null.
    void Detect(Progress* progress);

    // Whether Device is a drive letter for a partition of a disk image that the list holds as
    // a disk too: the partition's drive is found on that disk, and listed once.
    bool PartitionOfListedDisk(const TDevice& Device) const;

    // Appends a device the caller made (tests, the lost-drive search).
    TDevice* Add(std::unique_ptr<TDevice> device);

    // The context the devices of this list carry.
    EngineContext& Engine;
    // The read-ahead cache of the devices this list makes.
    const std::shared_ptr<TReadCache> Cache;

private:
    std::vector<std::unique_ptr<TDevice>> items_;
};

// What the user knows the device by: the file name of an image ("disk.img"), else the path of
// its device node ("/dev/sdb"); "" when the device has no Linux source.
std::string DeviceSourceName(const TDevice& device);

// The device as messages name it: the path of its image or device node, with where a
// partition of an image lies ("disk.img (bytes from 1048576)"), else its display name. The
// drive letter of the display name alone would not tell which of several images it was.
std::string DeviceMessageName(const TDevice& device);

// The name rule on its own: by Access and Kind, with Index + 1, and the size of TotalSectors
// reckoned in 512-byte sectors ("%f" with two decimals and the locale's separator).
std::string DeviceDisplayName(const TDevice& device, std::int32_t index, bool withSize);

}  // namespace tarvik
