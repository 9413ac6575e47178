/*
 * Routes opening and reading through the drive map and the byte source, and reads the facts the
 * volume list shows. The label is found by parsing the boot sector's geometry, reading record 3
 * with it and decoding the resident volume-name attribute from UTF-16LE. ProbeVolume opens a
 * volume once and combines the boot sector's OEM id and serial number with that label.
 */
#include "ntfs/Volume.h"

#include "ntfs/Attributes.h"
#include "ntfs/BootSectorCopy.h"
#include "ntfs/MftMirror.h"
#include "util/Utf.h"

namespace tarvik::ntfs {

namespace {
constexpr std::uint64_t kVolumeRecord = 3;  // $Volume
}

std::unique_ptr<platform::ByteSource> OpenVolume(const std::string& driveText, std::string* error,
                                                 const platform::DriveMap& map) {
    return map.openVolume(driveText, error);
}

std::vector<std::uint8_t> ReadAt(platform::ByteSource& volume, std::uint64_t offset, std::size_t count,
                                 platform::ReadStatus* status) {
    return volume.read(offset, count, status);
}

std::vector<std::uint8_t> ReadBootSector(platform::ByteSource& volume) { return ReadBootSectorOrCopy(volume).bytes; }

std::string ReadVolumeLabel(platform::ByteSource& volume) {
    const auto boot = ReadBootSector(volume);
    const auto info = ParseGeometry(ByteView(boot));
    // Without geometry no record offset can be worked out, so the label is "".
    if (!info) return {};
    const auto record = ReadEarlyRecord(volume, *info, kVolumeRecord).bytes;
    if (record.empty()) return {};
    const auto attribute = FindAttribute(record, atVolumeName, false);
    const ByteView a(attribute);
    // A missing or non-resident volume-name attribute gives "".
    if (a.size() == 0 || a.u8or0(attr::kNonResident) != 0) return {};
    return utf16leBytesToUtf8(attr::ResidentValue(a).bytes());
}

std::string ReadVolumeLabel(char driveLetter, const platform::DriveMap& map) {
    // The letter becomes the "C:" form that OpenVolume takes; the reason for a failed open is
    // dropped.
    auto volume = OpenVolume(std::string(1, driveLetter) + ":", nullptr, map);
    return volume ? ReadVolumeLabel(*volume) : std::string();
}

VolumeProbe ProbeVolume(const std::string& driveText, const platform::DriveMap& map) {
    VolumeProbe probe;
    auto volume = OpenVolume(driveText, nullptr, map);
    // On a failed open, opened stays false and every other field stays empty or zero.
    if (!volume) return probe;
    probe.opened = true;
    const auto boot = ReadBootSector(*volume);
    probe.oemId = OemIdOf(ByteView(boot));
    probe.serialNumber = ReadBootFields(ByteView(boot)).serialNumber;
    probe.label = ReadVolumeLabel(*volume);
    return probe;
}

}  // namespace tarvik::ntfs
