// The drive map: what drive letters and BIOS drive numbers stand for on Linux.
//
//   A:, B:     floppy devices (/dev/fd0, /dev/fd1) when present
//   C: ...     the partitions of the whole disks in name order, CD-ROM drives (/dev/sr*),
//              then attached volume images
//   0x00, 0x01 floppy devices
//   0x80 ...   whole disks (/sys/block) in name order, then attached whole-disk images
//
// An attached image that holds a partition table is a disk, and each of its partitions a
// volume with a letter; any other image is one volume.
// The map only names devices; opening them (which may need root or the disk group) is the
// caller's business, and a device that cannot be opened is skipped where it is used.
#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

// What GetDriveType would say of a drive letter.
enum class DriveType { Unknown, Removable, Fixed, Remote, CdRom, RamDisk };

struct MappedVolume {
    char letter = 0;          // 'A'..'Z'
    std::string path;         // device node or image file
    DriveType type = DriveType::Fixed;
    bool image = false;       // attached by the user
    // A partition inside a whole-disk image: its byte range in the image (length 0: all of it).
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool lost = false;        // an NTFS volume that the lost-drive search found, no partition entry
};

struct MappedDisk {
    std::uint8_t biosNumber = 0;  // 0x00, 0x01 floppies; 0x80.. disks
    std::string path;
    bool removable = false;
    bool image = false;
};

// How an image file is taken: a disk (it holds a partition table) or one volume.
enum class ImageKind { Disk, Volume };
ImageKind classifyImage(ByteSource& source);

class DriveMap {
public:
    // The devices of this machine; sysBlock and devDir are parameters for tests.
    static DriveMap scanSystem(const std::filesystem::path& sysBlock = "/sys/block",
                               const std::filesystem::path& devDir = "/dev");

    DriveMap() = default;
    DriveMap(const DriveMap& other);
    DriveMap& operator=(const DriveMap& other);

    // Attaches an image file. Returns false with a message naming the path and the reason
    // when it cannot be read or when no letter or number is left.
    bool attachImage(const std::string& path, std::string* error);

    // Bit 0 = A:, as GetLogicalDrives.
    std::uint32_t logicalDriveMask() const;
    std::vector<MappedVolume> volumes() const;
    std::vector<MappedDisk> disks() const;
    std::optional<MappedVolume> volume(char letter) const;
    std::optional<MappedDisk> disk(std::uint8_t biosNumber) const;

    // Opens the volume of a drive text such as "C:" (or "c:\"), read-only.
    std::unique_ptr<ByteSource> openVolume(const std::string& driveText, std::string* error) const;
    std::unique_ptr<ByteSource> openDisk(std::uint8_t biosNumber, std::string* error) const;

    // Letters added from outside (tests, the command line's SOURCE).
    void addVolume(MappedVolume volume);
    void addDisk(MappedDisk disk);

private:
    char nextLetter() const;
    int nextDiskNumber() const;

    mutable std::mutex mutex_;
    std::vector<MappedVolume> volumes_;
    std::vector<MappedDisk> disks_;
    // Attached images stay open while attached, so no save or recovery can write onto them.
    std::vector<std::shared_ptr<ByteSource>> attached_;
};

// The drive letter of a drive text ("C:", "c:\", "C"), or 0.
char driveLetterOf(const std::string& driveText);

}  // namespace tarvik::platform
