/*
 * Finds the block devices under a folder from mountinfo and sysfs alone. The folder's st_dev names
 * its file system, mountinfo names that file system's mount source, and a breadth-first walk then
 * follows each device's sysfs "slaves" folder down through device-mapper, RAID and loop layers. A
 * partition's whole disk is found through the canonical sysfs path, whose parent folder is the
 * disk's. Table paths come in BlockDeviceTables and every lookup rereads the files, so no state is
 * kept between calls.
 */
#include "platform/BlockDeviceStack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tarvik::platform {

namespace {

namespace fs = std::filesystem;

// Caps the found list, so a looping or endless tree in the tables still ends the walk.
constexpr std::size_t kMaxStackDevices = 64;  // a device tree deeper than this is not real

BlockDeviceNumber numberOf(dev_t dev) { return {::major(dev), ::minor(dev)}; }

// "8:1" gives {8, 1}; text such as "8-1" or "sda" gives nullopt.
std::optional<BlockDeviceNumber> parseNumber(const std::string& text) {
    unsigned major = 0, minor = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
    return BlockDeviceNumber{major, minor};
}

// "" when the file is missing or cannot be read.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The folder named by the number's text, such as /sys/dev/block/8:1.
fs::path sysDirOf(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    return fs::path(tables.sysDevBlock) / device.text();
}

}  // namespace

// Each backslash followed by three octal digits becomes one byte: "\040" is 0*64 + 4*8 + 0 = 32, a
// space. A backslash without three octal digits after it is kept as it is.
std::string UnescapeMountField(const std::string& field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

namespace {

// The mount source (field after the file-system type) of the mount with this device number.
std::optional<std::string> mountSourceOf(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    // A mountinfo line holds the mount id, parent id and major:minor, then root, mount point,
    // options and optional fields, then "-", the file-system type and the source; the first line
    // with a matching number wins.
    std::ifstream in(tables.mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, number;
        if (!(fields >> id >> parent >> number)) continue;
        if (parseNumber(number) != device) continue;
        std::string field;
        // Skips everything up to the "-" separator, since the count of optional fields before it
        // varies.
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        if (fields >> type >> source) return UnescapeMountField(source);
    }
    return std::nullopt;
}

// Only an absolute path to a block special file counts; st_rdev is the number of the device the
// file names, not of the file system holding it.
std::optional<BlockDeviceNumber> blockDeviceAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    return numberOf(st.st_rdev);
}

// "/dev/" and the kernel's name of the device, from its uevent file.
std::string devicePathOf(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    // The uevent file holds a line such as DEVNAME=sda1; without one, the "8:1" text stands as the
    // path.
    std::ifstream in(sysDirOf(device, tables) / "uevent");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("DEVNAME=", 0) == 0) return "/dev/" + line.substr(8);
    return device.text();
}

bool isKnownBlockDevice(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    std::error_code ec;
    // Major 0 belongs to anonymous devices such as FUSE and tmpfs mounts, which have no sysfs
    // folder of their own.
    return device.major != 0 && fs::exists(sysDirOf(device, tables), ec);
}

}  // namespace

std::optional<BlockDeviceNumber> WholeDiskOf(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    std::error_code ec;
    const fs::path dir = sysDirOf(device, tables);
    // Only a partition's sysfs folder holds a "partition" file.
    if (!fs::exists(dir / "partition", ec)) return std::nullopt;
    // The canonical path of a partition's folder lies inside its disk's folder, so the parent's
    // "dev" file gives the disk's number.
    const fs::path real = fs::canonical(dir, ec);
    if (ec) return std::nullopt;
    return parseNumber(firstLine(real.parent_path() / "dev"));
}

std::string LoopBackingFile(BlockDeviceNumber device, const BlockDeviceTables& tables) {
    // A partition of a loop device has no loop folder of its own; its backing file is read from
    // the whole loop device.
    const BlockDeviceNumber disk = WholeDiskOf(device, tables).value_or(device);
    return firstLine(sysDirOf(disk, tables) / "loop" / "backing_file");
}

bool DevicesOverlap(BlockDeviceNumber a, BlockDeviceNumber b, const BlockDeviceTables& tables) {
    // A partition and its whole disk overlap either way round; two partitions of one disk do not.
    return a == b || WholeDiskOf(a, tables) == b || WholeDiskOf(b, tables) == a;
}

std::vector<StackedDevice> BlockDevicesUnder(const std::string& folder, const BlockDeviceTables& tables) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {};
    // st_dev is the device of the file system that holds the folder.
    const BlockDeviceNumber fileSystem = numberOf(st.st_dev);
    std::vector<StackedDevice> found;
    std::vector<BlockDeviceNumber> pending;
    // The mount source is queued first, so the device the file system is mounted from leads the
    // result.
    if (const auto source = mountSourceOf(fileSystem, tables)) {
        struct stat sourceStat {};
        if (const auto device = blockDeviceAt(*source))
            pending.push_back(*device);
        else if (source->rfind('/', 0) == 0 && ::stat(source->c_str(), &sourceStat) == 0 && S_ISREG(sourceStat.st_mode))
            found.push_back({{}, *source, *source});  // an image mounted as it is (ntfs-3g, fuse2fs)
    }
    // The file system's own number is queued too when sysfs knows it; a repeat of the mount source
    // is skipped in the loop.
    if (isKnownBlockDevice(fileSystem, tables)) pending.push_back(fileSystem);

    // The queue is first in, first out, so devices are listed level by level.
    while (!pending.empty() && found.size() < kMaxStackDevices) {
        const BlockDeviceNumber device = pending.front();
        pending.erase(pending.begin());
        if (std::any_of(found.begin(), found.end(), [&](const StackedDevice& d) { return d.number == device; }))
            continue;
        found.push_back({device, devicePathOf(device, tables), LoopBackingFile(device, tables)});
        std::error_code ec;
        // Each entry in "slaves" is a device directly below this one; a missing folder sets ec and
        // adds nothing.
        for (const auto& slave : fs::directory_iterator(sysDirOf(device, tables) / "slaves", ec))
            if (const auto number = parseNumber(firstLine(slave.path() / "dev"))) pending.push_back(*number);
    }
    return found;
}

}  // namespace tarvik::platform
