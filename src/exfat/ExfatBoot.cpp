/*
 * Reads and checks the exFAT boot region. DecodeExfatBoot tests the name and signature, copies the
 * layout fields, then refuses any combination that cannot describe a volume. On refusal it reports
 * the first wrong field and its disk offset through the optional refusal, and RefusalText turns
 * that offset into a message prefix in the device's sectors. BootRegionChecksum sums the first
 * eleven sectors of a region, and BootRegionIntact compares that sum with every word of the
 * twelfth.
 */
#include "exfat/ExfatBoot.h"

#include "util/DiskPosition.h"
#include "util/ExfatBootLayout.h"

namespace tarvik::exfat {

using namespace exfatboot;

std::string RefusalText(const ExfatBootRefusal& Refusal, std::uint32_t SectorBytes) {
    return DiskPositionPrefix(Refusal.at, SectorBytes) + Refusal.why;
}

std::optional<ExfatLayout> DecodeExfatBoot(const ByteView& v, ExfatBootRefusal* refusal) {
    // refusal may be null. The offset recorded is the field's byte by the view's origin.
    const auto fail = [&](const std::string& why, std::size_t field) -> std::optional<ExfatLayout> {
        if (refusal) *refusal = {why, v.diskOffset(field)};
        return std::nullopt;
    };
    if (!v.contains(0, 512)) return fail("the boot sector is shorter than 512 bytes", 0);
    if (!v.hasAscii(kFileSystemName, "EXFAT   ")) return fail("no exFAT boot sector: the name \"EXFAT   \" is missing", kFileSystemName);
    if (v.u16or0(kSignature) != 0xAA55) return fail("the boot sector lacks its signature 55 AA", kSignature);
    ExfatLayout l;
    l.volumeLength = v.u64or0(kVolumeLength);
    l.fatOffset = v.u32or0(kFatOffset);
    l.fatLength = v.u32or0(kFatLength);
    l.clusterHeapOffset = v.u32or0(kClusterHeapOffset);
    l.clusterCount = v.u32or0(kClusterCount);
    l.rootCluster = v.u32or0(kRootCluster);
    l.serial = v.u32or0(kSerial);
    l.revision = v.u16or0(kRevision);
    l.volumeFlags = v.u16or0(kVolumeFlags);
    l.bytesPerSectorShift = v.u8or0(kBytesPerSectorShift);
    l.sectorsPerClusterShift = v.u8or0(kSectorsPerClusterShift);
    l.numberOfFats = v.u8or0(kNumberOfFats);
    // Shifts 9..12 give sectors of 512 to 4,096 bytes.
    if (l.bytesPerSectorShift < 9 || l.bytesPerSectorShift > 12)
        return fail("bytes-per-sector shift " + std::to_string(l.bytesPerSectorShift) + " is outside 9..12", kBytesPerSectorShift);
    // A total shift of 25 is 2^25 bytes, 32 MiB. With 512-byte sectors (shift 9), for example, the
    // cluster shift may go up to 16.
    if (l.bytesPerSectorShift + l.sectorsPerClusterShift > 25)
        return fail("clusters larger than 32 MiB (sectors-per-cluster shift " +
                    std::to_string(l.sectorsPerClusterShift) + ")", kSectorsPerClusterShift);
    if (l.numberOfFats != 1 && l.numberOfFats != 2)
        return fail("number of FATs " + std::to_string(l.numberOfFats) + " is neither 1 nor 2", kNumberOfFats);
    // Sectors 0..23 hold the main and backup boot regions of twelve sectors each, so the FAT
    // cannot start before sector 24.
    if (l.fatOffset < 24 || l.fatLength == 0)
        return fail("the FAT offset " + std::to_string(l.fatOffset) + " or length " + std::to_string(l.fatLength) +
                    " is impossible", kFatOffset);
    // The sum is done in 64 bits so a large length cannot wrap. With two FATs, both must end
    // before the heap.
    if (std::uint64_t(l.fatOffset) + std::uint64_t(l.fatLength) * l.numberOfFats > l.clusterHeapOffset)
        return fail("the FAT overlaps the cluster heap at sector " + std::to_string(l.clusterHeapOffset), kClusterHeapOffset);
    if (l.clusterCount == 0 || l.clusterCount > 0xFFFFFFF5u)
        return fail("cluster count " + std::to_string(l.clusterCount) + " is impossible", kClusterCount);
    // Each cluster needs its FAT entry.
    if ((std::uint64_t(l.clusterCount) + 2) * 4 > (std::uint64_t(l.fatLength) << l.bytesPerSectorShift))
        return fail("the FAT of " + std::to_string(l.fatLength) + " sectors cannot hold " +
                    std::to_string(l.clusterCount) + " clusters", kFatLength);
    // A volume length of 0 skips this check.
    if (l.volumeLength != 0 &&
        l.clusterHeapOffset + (std::uint64_t(l.clusterCount) << l.sectorsPerClusterShift) > l.volumeLength)
        return fail("the cluster heap runs past the volume's " + std::to_string(l.volumeLength) + " sectors", kVolumeLength);
    // The root cluster must lie in 2 .. clusterCount + 1.
    if (!l.validCluster(l.rootCluster))
        return fail("root directory cluster " + std::to_string(l.rootCluster) + " lies off the volume", kRootCluster);
    return l;
}

std::uint32_t BootRegionChecksum(std::span<const std::uint8_t> bytes, std::uint32_t bytesPerSector) {
    std::uint32_t sum = 0;
    // Bytes past the first eleven sectors, such as the checksum sector itself, are never summed.
    const std::size_t n = std::min<std::size_t>(bytes.size(), std::size_t(bytesPerSector) * 11);
    for (std::size_t i = 0; i < n; ++i) {
        // The fields the file system changes while mounted are left out of the sum.
        if (i == kVolumeFlags || i == kVolumeFlags + 1 || i == kPercentInUse) continue;
        // A 32-bit rotate right by one, then the byte is added.
        sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + bytes[i];
    }
    return sum;
}

bool BootRegionIntact(std::span<const std::uint8_t> region, std::uint32_t bytesPerSector) {
    // A region shorter than twelve sectors fails without any sum being taken.
    if (region.size() < std::size_t(bytesPerSector) * kBootRegionSectors) return false;
    const std::uint32_t sum = BootRegionChecksum(region, bytesPerSector);
    // The twelfth sector starts at 11 × bytesPerSector. With 512-byte sectors, all 128 of its
    // 4-byte words must equal the sum.
    const ByteView last(region.subspan(std::size_t(bytesPerSector) * 11, bytesPerSector));
    for (std::size_t i = 0; i < bytesPerSector; i += 4)
        if (last.u32or0(i) != sum) return false;
    return true;
}

}  // namespace tarvik::exfat
