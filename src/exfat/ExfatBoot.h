// The exFAT boot region: the boot sector's layout fields, the boot checksum that its twelfth
// sector repeats, and the test that tells an exFAT boot sector from FAT and NTFS ones (the fields are
// named in util/ExfatBootLayout.h).
#pragma once

#include "util/ByteView.h"
#include "util/ExfatBootLayout.h"
#include "util/ExfatBootTest.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvik::exfat {

inline constexpr std::uint32_t kBootRegionSectors = exfatboot::kBootRegionSectors;  // main; the backup follows it
inline constexpr std::uint32_t kFirstCluster = 2;

struct ExfatLayout {
    std::uint64_t volumeLength = 0;  // sectors
    std::uint32_t fatOffset = 0;
    std::uint32_t fatLength = 0;
    std::uint32_t clusterHeapOffset = 0;
    std::uint32_t clusterCount = 0;  // valid clusters are 2 .. clusterCount + 1
    std::uint32_t rootCluster = 0;
    std::uint32_t serial = 0;
    std::uint16_t revision = 0;
    std::uint16_t volumeFlags = 0;
    std::uint8_t bytesPerSectorShift = 9;
    std::uint8_t sectorsPerClusterShift = 0;
    std::uint8_t numberOfFats = 1;

    std::uint32_t bytesPerSector() const { return 1u << bytesPerSectorShift; }
    std::uint32_t sectorsPerCluster() const { return 1u << sectorsPerClusterShift; }
    std::uint32_t bytesPerCluster() const { return 1u << (bytesPerSectorShift + sectorsPerClusterShift); }
    bool validCluster(std::uint64_t c) const { return c >= kFirstCluster && c < std::uint64_t(clusterCount) + 2; }
    // Volume sector of a cluster's first sector.
    std::uint64_t clusterSector(std::uint32_t c) const {
        return clusterHeapOffset + (std::uint64_t(c - kFirstCluster) << sectorsPerClusterShift);
    }
};

// Why a boot sector is refused, and the byte on the disk (by the view's origin) of the field
// that says so.
struct ExfatBootRefusal {
    std::string why;
    std::uint64_t at = 0;
};

// "byte B (sector S + b): why", in sectors of SectorBytes (the device's).
std::string RefusalText(const ExfatBootRefusal& Refusal, std::uint32_t SectorBytes);

// The layout of a boot sector, or nullopt with *refusal saying which field is wrong and where.
std::optional<ExfatLayout> DecodeExfatBoot(const ByteView& sector, ExfatBootRefusal* refusal);

// The boot checksum over the first eleven sectors of a boot region (bytes 106, 107 and 112
// of the boot sector left out, as they change while the volume is in use).
std::uint32_t BootRegionChecksum(std::span<const std::uint8_t> elevenSectors, std::uint32_t bytesPerSector);

// Whether a boot region (twelve sectors) holds its own checksum in every word of its last
// sector.
bool BootRegionIntact(std::span<const std::uint8_t> region, std::uint32_t bytesPerSector);

}  // namespace tarvik::exfat
