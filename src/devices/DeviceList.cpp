/*
 * Finds the readable devices, keeps them in a list and names them. Detect first tries every BIOS
 * drive number and then every drive letter. Each candidate that reports a geometry and opens is
 * wrapped in a TDevice sharing the list's cache. Its fields are filled, it is appended, and its
 * read-ahead is measured. Only after both scans does each device get its display name with size.
 * The free functions derive the names the user sees from a device's Access, Kind, size and Linux
 * source. Progress may be null; then messages are pumped through the engine instead.
 */
#include "devices/DeviceList.h"

#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "ports/Progress.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace tarvik {

namespace {

// The prefix ends in '#' because DeviceDisplayName appends the list index plus one. Kinds not
// listed, remote and RAM disk among them, read "unknown disk #".
const char* physicalKindName(TDeviceKind kind) {
    switch (kind) {
    case dkFloppy: return "floppy disk #";
    case dkRemovable: return "removable disk #";
    case dkFixed: return "fixed disk #";
    case dkCDROM: return "CD-ROM #";
    default: return "unknown disk #";
    }
}

// Any platform type not named here becomes dkUnknown.
TDeviceKind kindOfDriveType(platform::DriveType type) {
    switch (type) {
    case platform::DriveType::Removable: return dkRemovable;
    case platform::DriveType::Fixed: return dkFixed;
    case platform::DriveType::Remote: return dkRemote;
    case platform::DriveType::CdRom: return dkCDROM;
    case platform::DriveType::RamDisk: return dkRAMDisk;
    default: return dkUnknown;
    }
}

void detectPhysical(TDeviceList& list, Progress* progress) {
    for (int n = 0; n <= 255; ++n) {
        if (progress)
            progress->SetTexts("Scanning drives", "Checking BIOS drive " + std::to_string(n), "Please wait...", "", "");
        if (progress)
            progress->PumpMessages();
        else
            list.Engine.PumpMessages();
        TDriveGeometry g;
        // A number that reports no geometry is passed over silently.
        if (!GetPhysicalGeometry(list.Engine, static_cast<std::uint8_t>(n), g)) continue;
        // A drive that answers but cannot be opened (no rights) is left out.
        auto source = OpenPhysicalSource(list.Engine, static_cast<std::uint8_t>(n), nullptr);
        if (!source) continue;
        auto device = std::make_unique<TDevice>(list.Engine, std::move(source), list.Cache);
        device->Access = daPhysical;
        device->DriveNumber = static_cast<std::uint8_t>(n);
        device->TotalSectors = PhysicalSectorCount(g);
        // Physical reads move 512-byte sectors whatever the drive reports, so the buffer
        // and cache arithmetic of a physical device reckons with 512 too.
        device->BytesPerSector = static_cast<std::uint16_t>(kPhysicalSectorBytes);
        // A floppy is taken to carry no partition table; every other physical drive is marked
        // partitioned.
        device->Partitioned = g.GeometryKind == gkFloppy ? 0 : 1;
        // The geometry kinds up to gkFixed have the values of the device kinds.
        device->Kind = g.GeometryKind <= gkFixed ? static_cast<TDeviceKind>(g.GeometryKind) : dkUnknown;
        // Only bit 0 of Removable is kept.
        device->Flags = (g.Removable & 1) ? 1 : 0;
        // Measured only after TotalSectors and BytesPerSector are set, because the measurement
        // reads by them and is skipped for devices under 2,048 sectors.
        list.Add(std::move(device))->MeasureReadAhead();
    }
}

void detectLogical(TDeviceList& list, Progress* progress) {
    for (std::uint8_t letter = 1; letter <= 26; ++letter) {
        TDriveGeometry g;
        if (!GetLogicalGeometry(list.Engine, letter, g)) continue;
        // For letter 3, 'A' + 2 gives "C:\".
        const std::string root = std::string(1, static_cast<char>('A' + letter - 1)) + ":\\";
        if (progress)
            progress->SetTexts("Scanning drives", "Checking Windows drive " + root, "Please wait...", "", "");
        if (progress)
            progress->PumpMessages();
        else
            list.Engine.PumpMessages();
        platform::VolumeInformation info;
        if (!GetLogicalVolumeInformation(list.Engine, letter, info)) continue;
        std::string fileSystem = info.fileSystem;
        // Upper-cased so any spelling matches. Only names containing "FAT" are kept: "NTFS" is
        // skipped, while "exFAT" becomes "EXFAT" and is kept.
        for (char& c : fileSystem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (fileSystem.find("FAT") == std::string::npos) continue;
        auto source = OpenLogicalSource(list.Engine, letter, g.BytesPerSector, nullptr);
        if (!source) continue;
        auto device = std::make_unique<TDevice>(list.Engine, std::move(source), list.Cache);
        device->Access = daLogical;
        device->DriveNumber = letter;
        device->Kind = kindOfDriveType(LogicalDriveType(list.Engine, letter));
        device->TotalSectors = g.TotalSectors;
        // Unlike a physical device, a logical one reckons in the sector size its geometry reports,
        // the same size the source was opened with.
        device->BytesPerSector = static_cast<std::uint16_t>(g.BytesPerSector);
        device->Flags = (g.Removable & 1) ? 1 : 0;
        // A volume carries no partition table.
        device->Partitioned = 0;
        list.Add(std::move(device))->MeasureReadAhead();
    }
}

}  // namespace

void TDeviceList::Clear() { items_.clear(); }

TDevice* TDeviceList::Items(std::int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(Index)].get();
}

std::int32_t TDeviceList::IndexOf(const TDevice* Device) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Device) return static_cast<std::int32_t>(i);
    return -1;
}

// The returned pointer is owned by the list and stays valid until Clear.
TDevice* TDeviceList::Add(std::unique_ptr<TDevice> device) {
    items_.push_back(std::move(device));
    return items_.back().get();
}

std::string TDeviceList::GetName(std::int32_t Index, bool WithSize) const {
    const TDevice* device = Items(Index);
    return device ? DeviceDisplayName(*device, Index, WithSize) : std::string();
}

std::string DeviceDisplayName(const TDevice& device, std::int32_t index, bool withSize) {
    std::string name;
    if (device.Access == daPhysical)
        name = physicalKindName(device.Kind) + std::to_string(index + 1);
    else if (device.Access == daLogical)
        name = std::string("Windows drive ") + static_cast<char>(device.DriveNumber + 64) + ":";
    else
        return {};
    if (withSize) {
        // Reckoned in 512-byte sectors whatever BytesPerSector is.
        const double megabytes = device.TotalSectors / 2048.0;
        char text[64];
        if (megabytes < 1000)
            std::snprintf(text, sizeof text, "%.2f MB)", megabytes);
        else
            std::snprintf(text, sizeof text, "%.2f GB)", megabytes / 1024);
        // The text already ends in ")", giving "fixed disk #2   (37.27 GB)".
        name += "   (";
        name += text;
    }
    return name;
}

bool TDeviceList::PartitionOfListedDisk(const TDevice& Device) const {
    if (Device.Access != daLogical) return false;
    // A partition's letter reads "IMAGE (bytes from OFFSET)"; the disk reads "IMAGE".
    const std::string source = Device.LinuxSource();
    // For "disk.img (bytes from 1048576)", the image part is "disk.img", which is then looked for
    // among the physical devices' sources.
    const auto cut = source.find(" (bytes from ");
    if (cut == std::string::npos) return false;
    const std::string image = source.substr(0, cut);
    return std::any_of(items_.begin(), items_.end(), [&](const auto& d) {
        return d->Access == daPhysical && d->LinuxSource() == image;
    });
}

std::string DeviceSourceName(const TDevice& device) {
    std::string path = device.LinuxSource();
    // A partition of a disk image names the image and where in it the partition lies.
    path = path.substr(0, path.find(" (bytes from "));
    std::error_code ec;
    // The error code keeps a missing or unreadable path from throwing; such a path, like a device
    // node, is returned whole.
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return std::filesystem::path(path).filename().string();
    return path;
}

std::string DeviceMessageName(const TDevice& device) {
    const std::string source = device.LinuxSource();
    return source.empty() ? device.Name : source;
}

void TDeviceList::Detect(Progress* progress) {
    Engine.Log("detect devices...", 1);
    detectPhysical(*this, progress);
    detectLogical(*this, progress);
    // Names are set after both scans, so a physical disk's number is its place in the combined
    // list plus one.
    for (std::int32_t i = 0; i < Count(); ++i) items_[static_cast<std::size_t>(i)]->Name = GetName(i, true);
}

}  // namespace tarvik
