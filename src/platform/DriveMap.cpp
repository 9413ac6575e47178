#include "platform/DriveMap.h"

#include "platform/PartitionLayout.h"
#include "util/ByteView.h"

#include <algorithm>
#include <fstream>

namespace tarvik::platform {

namespace fs = std::filesystem;

namespace {

std::string readSysText(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

std::uint64_t readSysNumber(const fs::path& file) {
    try {
        return std::stoull(readSysText(file));
    } catch (...) {
        return 0;
    }
}

// Natural order: "sda" < "sdb" < "sdaa", "nvme0n1" < "nvme1n1", "sda2" < "sda10".
bool nameLess(const std::string& a, const std::string& b) {
    if (a.size() != b.size() && std::isalpha(static_cast<unsigned char>(a.back())) &&
        std::isalpha(static_cast<unsigned char>(b.back())))
        return a.size() < b.size();
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            const auto x = std::stoull(a.substr(i, ie - i)), y = std::stoull(b.substr(j, je - j));
            if (x != y) return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

bool hasPrefix(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// Virtual block devices that are no disks of the user's: RAM disks, compressed swap,
// device-mapper and RAID members (their parts are listed themselves).
bool skippedDevice(const std::string& name) {
    return hasPrefix(name, "ram") || hasPrefix(name, "zram") || hasPrefix(name, "dm-") ||
           hasPrefix(name, "md") || hasPrefix(name, "nbd");
}

}  // namespace

DriveMap::DriveMap(const DriveMap& other) {
    std::lock_guard lock(other.mutex_);
    volumes_ = other.volumes_;
    disks_ = other.disks_;
    attached_ = other.attached_;
}

DriveMap& DriveMap::operator=(const DriveMap& other) {
    if (this == &other) return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    volumes_ = other.volumes_;
    disks_ = other.disks_;
    attached_ = other.attached_;
    return *this;
}

DriveMap DriveMap::scanSystem(const fs::path& sysBlock, const fs::path& devDir) {
    DriveMap map;
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysBlock, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end(), nameLess);

    // Floppies first: A:, B: and BIOS 0x00, 0x01.
    for (int i = 0; i < 2; ++i) {
        const std::string name = "fd" + std::to_string(i);
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        const std::string path = (devDir / name).string();
        map.volumes_.push_back({static_cast<char>('A' + i), path, DriveType::Removable, false});
        map.disks_.push_back({static_cast<std::uint8_t>(i), path, true, false});
    }
    std::vector<std::string> cdroms;
    int bios = 0x80;
    for (const auto& name : names) {
        if (hasPrefix(name, "fd") || skippedDevice(name)) continue;
        if (hasPrefix(name, "sr")) {
            cdroms.push_back(name);
            continue;
        }
        const fs::path dir = sysBlock / name;
        if (readSysNumber(dir / "size") == 0) continue;  // empty loop devices, card readers
        const bool removable = readSysText(dir / "removable") == "1";
        if (bios <= 0xFF) map.disks_.push_back({static_cast<std::uint8_t>(bios++), (devDir / name).string(), removable, false});

        std::vector<std::string> parts;
        for (const auto& sub : fs::directory_iterator(dir, ec))
            if (fs::exists(sub.path() / "partition")) parts.push_back(sub.path().filename());
        std::sort(parts.begin(), parts.end(), nameLess);
        for (const auto& part : parts) {
            // An extended partition's container shows as one or two sectors; it holds no volume.
            if (readSysNumber(dir / part / "size") <= 2) continue;
            const char letter = map.nextLetter();
            if (!letter) break;
            map.volumes_.push_back({letter, (devDir / part).string(),
                                    removable ? DriveType::Removable : DriveType::Fixed, false});
        }
    }
    for (const auto& name : cdroms)
        if (const char letter = map.nextLetter())
            map.volumes_.push_back({letter, (devDir / name).string(), DriveType::CdRom, false});
    return map;
}

char DriveMap::nextLetter() const {
    char letter = 'C';
    for (const auto& v : volumes_) letter = std::max<char>(letter, static_cast<char>(v.letter + 1));
    return letter <= 'Z' ? letter : 0;
}

int DriveMap::nextDiskNumber() const {
    int number = 0x80;
    for (const auto& d : disks_) number = std::max(number, d.biosNumber + 1);
    return number <= 0xFF ? number : -1;
}

ImageKind classifyImage(ByteSource& source) {
    std::vector<std::uint8_t> sector(512);
    if (source.size() < 512 || !source.readAt(0, sector)) return ImageKind::Volume;
    const ByteView v(sector);
    if (v.u16or0(510) != 0xAA55) return ImageKind::Volume;
    // A volume boot sector also ends in 55 AA: a jump, and a sane bytes-per-sector field.
    const std::uint8_t jump = v.u8or0(0);
    const std::uint16_t bytesPerSector = v.u16or0(0x0B);
    // exFAT keeps zeros where FAT has the field, and its name instead.
    const bool bootSector = ((jump == 0xEB || jump == 0xE9) && bytesPerSector >= 512 && bytesPerSector <= 4096 &&
                             (bytesPerSector & (bytesPerSector - 1)) == 0) ||
                            (jump == 0xEB && v.hasAscii(3, "EXFAT   "));
    if (bootSector) return ImageKind::Volume;
    // A partition table: entries with a boot flag of 0x00 or 0x80 and at least one used type;
    // or all four entries zeroed, as a disk whose partitions were deleted is left (its lost
    // volumes are the search's to find, which reads disks).
    bool anyUsed = false, allZero = true;
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = 0x1BE + 16 * i;
        const std::uint8_t status = v.u8or0(at);
        if (status != 0x00 && status != 0x80) return ImageKind::Volume;
        anyUsed = anyUsed || v.u8or0(at + 4) != 0;
        for (std::size_t b = 0; b < 16; ++b) allZero = allZero && v.u8or0(at + b) == 0;
    }
    return anyUsed || allZero ? ImageKind::Disk : ImageKind::Volume;
}

bool DriveMap::attachImage(const std::string& path, std::string* error) {
    auto source = openFileSource(path, error);
    if (!source) return false;
    const ImageKind kind = classifyImage(*source);
    std::lock_guard lock(mutex_);
    if (kind == ImageKind::Disk) {
        const int number = nextDiskNumber();
        if (number < 0) {
            if (error) *error = path + ": no BIOS drive number is left for another disk";
            return false;
        }
        disks_.push_back({static_cast<std::uint8_t>(number), path, false, true});
        for (const auto& part : listPartitions(*source)) {
            const char letter = nextLetter();
            if (!letter) break;
            volumes_.push_back({letter, path, DriveType::Fixed, true, part.startByte, part.lengthBytes});
        }
        attached_.push_back(std::move(source));
        return true;
    }
    const char letter = nextLetter();
    if (!letter) {
        if (error) *error = path + ": no drive letter is left for another volume";
        return false;
    }
    volumes_.push_back({letter, path, DriveType::Fixed, true});
    attached_.push_back(std::move(source));
    return true;
}

void DriveMap::addVolume(MappedVolume volume) {
    std::lock_guard lock(mutex_);
    if (!volume.letter) volume.letter = nextLetter();
    if (volume.letter) volumes_.push_back(std::move(volume));
}

void DriveMap::addDisk(MappedDisk disk) {
    std::lock_guard lock(mutex_);
    disks_.push_back(std::move(disk));
}

std::uint32_t DriveMap::logicalDriveMask() const {
    std::lock_guard lock(mutex_);
    std::uint32_t mask = 0;
    for (const auto& v : volumes_) mask |= 1u << (v.letter - 'A');
    return mask;
}

std::vector<MappedVolume> DriveMap::volumes() const {
    std::lock_guard lock(mutex_);
    return volumes_;
}

std::vector<MappedDisk> DriveMap::disks() const {
    std::lock_guard lock(mutex_);
    return disks_;
}

std::optional<MappedVolume> DriveMap::volume(char letter) const {
    std::lock_guard lock(mutex_);
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& v : volumes_)
        if (v.letter == letter) return v;
    return std::nullopt;
}

std::optional<MappedDisk> DriveMap::disk(std::uint8_t biosNumber) const {
    std::lock_guard lock(mutex_);
    for (const auto& d : disks_)
        if (d.biosNumber == biosNumber) return d;
    return std::nullopt;
}

char driveLetterOf(const std::string& driveText) {
    if (driveText.empty() || !std::isalpha(static_cast<unsigned char>(driveText[0]))) return 0;
    if (driveText.size() > 1 && driveText[1] != ':') return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(driveText[0])));
}

std::unique_ptr<ByteSource> DriveMap::openVolume(const std::string& driveText, std::string* error) const {
    const char letter = driveLetterOf(driveText);
    const auto v = letter ? volume(letter) : std::nullopt;
    if (!v) {
        if (error) *error = driveText + ": no such drive";
        return nullptr;
    }
    auto source = openFileSource(v->path, error);
    if (!source || v->length == 0) return source;
    return std::make_unique<SliceSource>(std::shared_ptr<ByteSource>(std::move(source)), v->offset, v->length);
}

std::unique_ptr<ByteSource> DriveMap::openDisk(std::uint8_t biosNumber, std::string* error) const {
    const auto d = disk(biosNumber);
    if (!d) {
        if (error) *error = "drive " + std::to_string(biosNumber) + ": no such disk";
        return nullptr;
    }
    return openFileSource(d->path, error);
}

}  // namespace tarvik::platform
