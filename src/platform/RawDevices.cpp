#include "platform/RawDevices.h"

#include "platform/VolumeProbe.h"

#include <cctype>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::platform {

namespace {

constexpr const char* kDevicePrefix = R"(\\.\)";
constexpr const char* kPhysicalDrivePrefix = R"(\\.\PhysicalDrive)";

struct HeadsAndSectors {
    std::uint32_t heads = 255;
    std::uint32_t sectorsPerTrack = 63;
};

// HDIO_GETGEO where the device answers it (its cylinder field is 16-bit, so the cylinders
// are reckoned from the size instead); 255 and 63 for images and devices that do not.
HeadsAndSectors headsAndSectorsOf(const std::string& path) {
    HeadsAndSectors result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return result;
    struct stat st {};
    hd_geometry geo {};
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && ::ioctl(fd, HDIO_GETGEO, &geo) == 0 && geo.heads != 0 &&
        geo.sectors != 0) {
        result.heads = geo.heads;
        result.sectorsPerTrack = geo.sectors;
    }
    ::close(fd);
    return result;
}

// Media types by floppy size, as the floppy driver reports them.
std::uint32_t floppyMediaType(std::uint64_t bytes) {
    switch (bytes / 512) {
    case 5760: return 1;   // 2.88 MB
    case 2880: return 2;   // 1.44 MB
    case 2400: return 3;   // 1.2 MB
    case 1440: return 5;   // 720 KB
    case 720: return 6;    // 360 KB
    default: return kMediaFloppy144;
    }
}

struct Resolved {
    std::string path;
    std::uint32_t mediaType = kMediaFixed;
    DriveType type = DriveType::Unknown;
    std::uint64_t offset = 0;  // a partition inside a disk image: its bytes there
    std::uint64_t length = 0;
};

std::unique_ptr<ByteSource> openResolved(const Resolved& r, std::string* error) {
    // Devices are opened here for the device list and the sector modules; the drive that is
    // saved from is marked as examined by the save itself.
    auto source = openFileSource(r.path, error, SourceUse::Listed);
    if (!source || r.length == 0) return source;
    return std::make_unique<SliceSource>(std::shared_ptr<ByteSource>(std::move(source)), r.offset, r.length);
}

std::optional<Resolved> resolve(const DriveMap& map, const std::string& deviceName) {
    if (const auto bios = biosNumberOfDeviceName(deviceName); bios && *bios >= 0x80) {
        const auto disk = map.disk(*bios);
        if (!disk) return std::nullopt;
        return Resolved{disk->path, disk->removable ? kMediaRemovable : kMediaFixed,
                        disk->removable ? DriveType::Removable : DriveType::Fixed};
    }
    const char letter = letterOfDeviceName(deviceName);
    if (!letter) return std::nullopt;
    if (const auto volume = map.volume(letter)) {
        const bool floppy = letter <= 'B' && !volume->image;
        return Resolved{volume->path,
                        floppy ? kMediaFloppy144
                               : volume->type == DriveType::Removable ? kMediaRemovable : kMediaFixed,
                        volume->type, volume->offset, volume->length};
    }
    if (letter <= 'B') {
        if (const auto disk = map.disk(static_cast<std::uint8_t>(letter - 'A')))
            return Resolved{disk->path, kMediaFloppy144, DriveType::Removable};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> biosNumberOfDeviceName(const std::string& deviceName) {
    const std::string prefix = kPhysicalDrivePrefix;
    if (deviceName.rfind(prefix, 0) == 0) {
        const std::string digits = deviceName.substr(prefix.size());
        if (digits.empty() || digits.size() > 3) return std::nullopt;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const int n = std::stoi(digits);
        if (n > 127) return std::nullopt;
        return static_cast<std::uint8_t>(0x80 + n);
    }
    const char letter = letterOfDeviceName(deviceName);
    if (letter == 'A' || letter == 'B') return static_cast<std::uint8_t>(letter - 'A');
    return std::nullopt;
}

char letterOfDeviceName(const std::string& deviceName) {
    std::string rest = deviceName;
    const std::string prefix = kDevicePrefix;
    if (rest.rfind(prefix, 0) == 0) rest = rest.substr(prefix.size());
    if (rest.size() < 2 || rest.size() > 3 || rest[1] != ':' || (rest.size() == 3 && rest[2] != '\\')) return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::unique_ptr<ByteSource> DriveMapDevices::open(const std::string& deviceName, std::string* error) {
    const auto r = resolve(map(), deviceName);
    if (!r) {
        if (error) *error = deviceName + ": no such device";
        return nullptr;
    }
    return openResolved(*r, error);
}

std::optional<DiskGeometry> DriveMapDevices::geometry(const std::string& deviceName) {
    const auto r = resolve(map(), deviceName);
    if (!r) return std::nullopt;
    std::string error;
    auto source = openResolved(*r, &error);
    if (!source) return std::nullopt;
    const HeadsAndSectors hs = headsAndSectorsOf(r->path);
    DiskGeometry g;
    g.bytesPerSector = source->sectorSize();
    g.tracksPerCylinder = hs.heads;
    g.sectorsPerTrack = hs.sectorsPerTrack;
    g.exactBytes = source->size();
    g.cylinders = g.exactBytes / (std::uint64_t(hs.heads) * hs.sectorsPerTrack * g.bytesPerSector);
    g.mediaType = r->mediaType == kMediaFloppy144 ? floppyMediaType(g.exactBytes) : r->mediaType;
    return g;
}

DriveType DriveMapDevices::driveType(const std::string& root) {
    const char letter = letterOfDeviceName(root);
    if (!letter) return DriveType::Unknown;
    const auto volume = map().volume(letter);
    return volume ? volume->type : DriveType::Unknown;
}

std::optional<VolumeInformation> DriveMapDevices::volumeInformation(const std::string& root) {
    const auto r = resolve(map(), root);
    if (!r || !letterOfDeviceName(root)) return std::nullopt;
    std::string error;
    auto source = openResolved(*r, &error);
    if (!source) return std::nullopt;
    return probeVolume(*source);
}

std::string DriveMapDevices::linuxSource(const std::string& deviceName) {
    const auto r = resolve(map(), deviceName);
    if (!r) return {};
    return r->length == 0 ? r->path : r->path + " (bytes from " + std::to_string(r->offset) + ")";
}

}  // namespace tarvik::platform
