// Raw devices by their system names, as the disk layer opens and queries them:
//   "\\.\PhysicalDriveN"  whole disk N     -> BIOS drive 0x80 + N of the drive map
//   "\\.\A:" ... "\\.\Z:" drive letter      -> floppy (A:, B:) or volume of the drive map
// Reads go through a read-only ByteSource. Geometry stands in for the disk-geometry device
// request: BLKGETSIZE64 and BLKSSZGET, HDIO_GETGEO where the device answers it, else 255
// heads and 63 sectors per track. Each engine context's disk services hold the set they use;
// tests give theirs their own devices.
#pragma once

#include "platform/ByteSource.h"
#include "platform/DriveMap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::platform {

// Media types of the disk-geometry answer that the disk layer tells apart.
inline constexpr std::uint32_t kMediaUnknown = 0;
inline constexpr std::uint32_t kMediaFloppy144 = 2;  // 3.5", 1.44 MB, 512 bytes per sector
inline constexpr std::uint32_t kMediaRemovable = 11;
inline constexpr std::uint32_t kMediaFixed = 12;

// The answer of the disk-geometry request (the 24-byte record of the platform).
struct DiskGeometry {
    std::uint64_t cylinders = 0;
    std::uint32_t mediaType = kMediaUnknown;
    std::uint32_t tracksPerCylinder = 0;
    std::uint32_t sectorsPerTrack = 0;
    std::uint32_t bytesPerSector = 0;
    // The exact size in bytes where the platform knows it (always on Linux); 0 if not.
    std::uint64_t exactBytes = 0;
};

// What the volume-information request tells of a drive root.
struct VolumeInformation {
    std::string label;
    std::string fileSystem;  // "FAT12", "FAT16", "FAT32", "NTFS", "CDFS" or "" when unknown
    std::uint64_t serialNumber = 0;  // from the boot sector (FAT: 32 bits, NTFS: 64 bits)
};

class RawDevices {
public:
    virtual ~RawDevices() = default;
    // Opens a device by its system name, read-only; null with *error on failure.
    virtual std::unique_ptr<ByteSource> open(const std::string& deviceName, std::string* error) = 0;
    virtual std::optional<DiskGeometry> geometry(const std::string& deviceName) = 0;
    // The drive type of a root such as "C:\".
    virtual DriveType driveType(const std::string& root) = 0;
    virtual std::optional<VolumeInformation> volumeInformation(const std::string& root) = 0;
    // The Linux path behind a device name ("/dev/sda", an image file), "" when none.
    virtual std::string linuxSource(const std::string& deviceName) = 0;
};

// The devices of a drive map, which outlives them.
class DriveMapDevices : public RawDevices {
public:
    explicit DriveMapDevices(const DriveMap* map) : map_(map) {}
    std::unique_ptr<ByteSource> open(const std::string& deviceName, std::string* error) override;
    std::optional<DiskGeometry> geometry(const std::string& deviceName) override;
    DriveType driveType(const std::string& root) override;
    std::optional<VolumeInformation> volumeInformation(const std::string& root) override;
    std::string linuxSource(const std::string& deviceName) override;

private:
    const DriveMap& map() const { return *map_; }
    const DriveMap* map_;
};

// "\\.\PhysicalDrive3" -> 0x83, "\\.\A:" -> 0x00, "\\.\B:" -> 0x01; nullopt for others.
std::optional<std::uint8_t> biosNumberOfDeviceName(const std::string& deviceName);
// "\\.\C:" or "C:\" -> 'C'; 0 for others.
char letterOfDeviceName(const std::string& deviceName);

}  // namespace tarvik::platform
