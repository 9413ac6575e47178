// Which block devices hold a folder, read from the kernel's own tables: the device number of
// the folder's file system, the mount source named in /proc/self/mountinfo (a FUSE mount such
// as ntfs-3g has an anonymous device number, but names its block device there), and every
// device below those (device-mapper, RAID and loop devices name theirs in sysfs).
//
// Paths of sysfs and mountinfo are parameters so that tests can give a tree of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

// A block device number as the kernel gives it (st_rdev, st_dev).
struct BlockDeviceNumber {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    friend bool operator==(const BlockDeviceNumber&, const BlockDeviceNumber&) = default;
    std::string text() const { return std::to_string(major) + ":" + std::to_string(minor); }
};

struct BlockDeviceTables {
    std::string sysDevBlock = "/sys/dev/block";
    std::string mountInfo = "/proc/self/mountinfo";
};

// mountinfo and mounts write a space, tab, newline and backslash in a path as \040, \011,
// \012 and \134: the field as it was.
std::string UnescapeMountField(const std::string& field);

// A block device that lies under a folder's file system, with the path it is known by; or an
// image file that a FUSE file system is mounted from (number 0:0, the file its own backing).
struct StackedDevice {
    BlockDeviceNumber number;
    std::string path;          // "/dev/loop0p1"; the sysfs name when no path is known
    std::string backingFile;   // a loop device's backing file, the mounted image, else ""
};

// The block devices under the file system that holds `folder` (an existing folder), the one
// it is mounted from first; empty for file systems with no block device (tmpfs, proc).
std::vector<StackedDevice> BlockDevicesUnder(const std::string& folder, const BlockDeviceTables& tables = {});

// The whole disk a partition belongs to; nullopt when the device is no partition.
std::optional<BlockDeviceNumber> WholeDiskOf(BlockDeviceNumber device, const BlockDeviceTables& tables = {});

// A loop device's (or a partition of one's) backing file; "" when it has none.
std::string LoopBackingFile(BlockDeviceNumber device, const BlockDeviceTables& tables = {});

// True when writing to one device writes onto the other: the same device, or a partition
// and its whole disk.
bool DevicesOverlap(BlockDeviceNumber a, BlockDeviceNumber b, const BlockDeviceTables& tables = {});

}  // namespace tarvik::platform
