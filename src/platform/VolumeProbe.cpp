#include "platform/VolumeProbe.h"

#include "util/ByteView.h"
#include "util/ExfatBootTest.h"
#include "util/FatBootForm.h"
#include "util/FatBootLayout.h"

#include <string>
#include <vector>

namespace tarvik::platform {

namespace {

bool powerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string trimmedLabel(const ByteView& v, std::size_t at) {
    std::string label;
    for (std::size_t i = 0; i < fatboot::kLabel16.size; ++i) {
        const std::uint8_t c = v.u8or0(at + i);
        label += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '_';
    }
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label == "NO NAME" ? std::string() : label;
}

// NTFS keeps a copy of its boot sector in the volume's last sector, whose total-sector count
// ends just there: a volume whose first sector is damaged is still NTFS by that copy.
std::optional<VolumeInformation> probeNtfsBackup(ByteSource& source) {
    std::vector<std::uint8_t> sector(512);
    for (std::uint64_t sectorBytes = 512; sectorBytes <= 4096; sectorBytes *= 2) {
        if (source.size() < 2 * sectorBytes) break;
        const std::uint64_t at = source.size() / sectorBytes * sectorBytes - sectorBytes;
        if (!source.readAt(at, sector)) continue;
        const ByteView v(sector);
        const auto info = probeBootSector(sector);
        if (info && info->fileSystem == "NTFS" && v.u16or0(0x0B) == sectorBytes && v.u64or0(0x28) * sectorBytes == at)
            return info;
    }
    return std::nullopt;
}

// An exFAT volume whose main boot region is damaged is read from its backup region.
std::optional<VolumeInformation> probeExfatBackup(ByteSource& source) {
    std::vector<std::uint8_t> sector(512);
    for (std::uint32_t shift = kExfatSmallestSectorShift; shift <= kExfatLargestSectorShift; ++shift) {
        const std::uint64_t at = std::uint64_t(kExfatBackupBootSectors) << shift;
        if (source.size() < at + sector.size() || !source.readAt(at, sector)) continue;
        if (IsExfatBackupBootSector(sector, shift)) return probeBootSector(sector);
    }
    return std::nullopt;
}

}  // namespace

std::optional<VolumeInformation> probeBootSector(std::span<const std::uint8_t> sector) {
    const ByteView v(sector);
    if (!v.contains(0, 512) || v.u16or0(0x1FE) != 0xAA55) return std::nullopt;
    if (v.hasAscii(3, "NTFS    ")) return VolumeInformation{"", "NTFS", v.u64or0(0x48)};
    // The exFAT label lives in the root directory, not in the boot sector.
    if (IsExfatBootSector(sector)) return VolumeInformation{"", "exFAT", v.u32or0(100)};

    using namespace fatboot;
    const std::uint32_t bytesPerSector = v.u16or0(kBytesPerSector.at);
    const std::uint32_t sectorsPerCluster = v.u8or0(kSectorsPerCluster.at);
    const std::uint32_t reserved = v.u16or0(kReservedSectors.at);
    const std::uint32_t fats = v.u8or0(kNumberOfFats.at);
    const std::uint32_t rootEntries = v.u16or0(kRootEntries.at);
    const std::uint32_t total16 = v.u16or0(kTotalSectors16.at), fatSize16 = v.u16or0(kFatSize16.at);
    const std::uint32_t total = total16 ? total16 : v.u32or0(kTotalSectors32.at);
    const std::uint32_t fatSize = fatSize16 ? fatSize16 : v.u32or0(kFatSize32.at);
    if (!powerOfTwo(bytesPerSector) || bytesPerSector < 512 || bytesPerSector > 4096 ||
        !powerOfTwo(sectorsPerCluster) || reserved == 0 || fats == 0 || fats > 2 || fatSize == 0 || total == 0)
        return std::nullopt;
    const std::uint64_t rootSectors = (std::uint64_t(rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
    const std::uint64_t meta = reserved + std::uint64_t(fats) * fatSize + rootSectors;
    if (meta >= total) return std::nullopt;
    const std::uint64_t clusters = (total - meta) / sectorsPerCluster;
    if (HasFat32Form(v)) return VolumeInformation{trimmedLabel(v, kLabel32.at), "FAT32", v.u32or0(kSerial32.at)};
    if (clusters < 4085) return VolumeInformation{trimmedLabel(v, kLabel16.at), "FAT12", v.u32or0(kSerial16.at)};
    if (clusters < 65525) return VolumeInformation{trimmedLabel(v, kLabel16.at), "FAT16", v.u32or0(kSerial16.at)};
    return VolumeInformation{trimmedLabel(v, kLabel32.at), "FAT32", v.u32or0(kSerial32.at)};
}

std::optional<VolumeInformation> probeVolume(ByteSource& source) {
    std::vector<std::uint8_t> sector(512);
    if (source.size() >= 512 && source.readAt(0, sector)) {
        if (auto info = probeBootSector(sector)) return info;
    }
    // ISO 9660: the primary volume descriptor at sector 16 of 2,048 bytes.
    std::vector<std::uint8_t> descriptor(2048);
    if (source.size() >= 34816 && source.readAt(32768, descriptor)) {
        const ByteView d(descriptor);
        if (d.hasAscii(1, "CD001")) {
            std::string label(descriptor.begin() + 40, descriptor.begin() + 72);
            while (!label.empty() && label.back() == ' ') label.pop_back();
            return VolumeInformation{label, "CDFS", 0};
        }
    }
    if (auto info = probeExfatBackup(source)) return info;
    return probeNtfsBackup(source);
}

}  // namespace tarvik::platform
