// Opening an NTFS volume by its drive text through the drive map, reading it by 64-bit byte
// offset, and the facts that the volume list shows: file-system name, label, serial number.
#pragma once

#include "ntfs/BootSector.h"
#include "platform/ByteSource.h"
#include "platform/DriveMap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::ntfs {

// Opens the volume of a drive text such as "C:" read-only; null when it cannot be opened
// (no such drive, or no right to read it), with the reason in *error.
std::unique_ptr<platform::ByteSource> OpenVolume(const std::string& driveText, std::string* error,
                                                 const platform::DriveMap& map);

// Reads count bytes at a byte offset; empty when the read fails.
std::vector<std::uint8_t> ReadAt(platform::ByteSource& volume, std::uint64_t offset, std::size_t count,
                                 platform::ReadStatus* status = nullptr);

// The first 512 bytes of the volume (or, when they hold no usable NTFS geometry, the intact
// copy in the volume's last sector); zeros where they cannot be read, so that the "NTFS"
// check then fails.
std::vector<std::uint8_t> ReadBootSector(platform::ByteSource& volume);

// The label from the volume's $Volume record (record 3, or its copy in $MFTMirr), or "" when
// there is none.
std::string ReadVolumeLabel(platform::ByteSource& volume);
std::string ReadVolumeLabel(char driveLetter, const platform::DriveMap& map);

// What probing a volume finds: the four OEM identifier bytes ("" when it cannot be opened),
// the label and the serial number.
struct VolumeProbe {
    std::string oemId;
    std::string label;
    std::uint64_t serialNumber = 0;
    bool opened = false;
};
VolumeProbe ProbeVolume(const std::string& driveText, const platform::DriveMap& map);

}  // namespace tarvik::ntfs
