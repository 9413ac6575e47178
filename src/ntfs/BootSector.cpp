/*
 * Turns the raw bytes of an NTFS boot sector into checked geometry. ReadBootFields lifts every
 * field as stored, with 0 for bytes past the view. ParseGeometry then tests the OEM identifier,
 * decodes the two exponent-coded counts, refuses unusable sizes, and turns cluster and sector
 * counts into byte offsets. OemIdOf and SerialText only format fields for display.
 */
#include "ntfs/BootSector.h"

#include "util/Hex.h"

namespace tarvik::ntfs {

namespace {
// Offsets within the sector; kSignature is the last two bytes of a 512-byte sector.
constexpr std::size_t kOemId = kOemIdOffset, kBytesPerSector = 0x0B, kSectorsPerCluster = 0x0D,
                      kTotalSectors = 0x28, kMftCluster = 0x30, kMftMirrorCluster = 0x38,
                      kClustersPerRecord = 0x40, kSerial = 0x48, kSignature = 510;
}

NtfsBootFields ReadBootFields(const ByteView& b) {
    NtfsBootFields f;
    f.hasNtfsId = b.hasAscii(kOemId, "NTFS");
    f.hasSignature = b.u16or0(kSignature) == 0xAA55;
    f.bytesPerSector = b.u16or0(kBytesPerSector);
    f.sectorsPerClusterCode = b.u8or0(kSectorsPerCluster);
    f.totalSectors = b.u64or0(kTotalSectors);
    f.mftCluster = b.u64or0(kMftCluster);
    f.mftMirrorCluster = b.u64or0(kMftMirrorCluster);
    f.clustersPerRecordCode = b.u32or0(kClustersPerRecord);
    f.serialNumber = b.u64or0(kSerial);
    return f;
}

std::string OemIdOf(const ByteView& bootSector) {
    std::string id;
    // Bytes past the view's end come in as NUL characters, so the result always holds four
    // characters.
    for (std::size_t i = 0; i < 4; ++i) id += static_cast<char>(bootSector.u8or0(kOemId + i));
    return id;
}

std::uint32_t SectorsPerClusterOf(std::uint8_t value) {
    if (value <= 0x80) return value;
    const unsigned shift = 256u - value;
    // A shift of 16 or more gives 0, because 2^16 would not fit the 16-bit SectorsPerCluster that
    // ParseGeometry casts this into: 0xF0 (shift 16) yields 0, 0xF4 (shift 12) yields 4,096.
    return shift < 16 ? 1u << shift : 0;
}

std::optional<NtfsBootInfo> ParseGeometry(const ByteView& b, std::size_t* faultAt) {
    const auto refuse = [faultAt](std::size_t field) -> std::optional<NtfsBootInfo> {
        if (faultAt) *faultAt = field;
        return std::nullopt;
    };
    const NtfsBootFields f = ReadBootFields(b);
    if (!f.hasNtfsId) return refuse(kOemId);
    NtfsBootInfo info;
    TNtfsGeometry& g = info.geometry;
    g.BytesPerSector = f.bytesPerSector;
    g.SectorsPerCluster = static_cast<std::uint16_t>(SectorsPerClusterOf(f.sectorsPerClusterCode));
    const std::uint64_t clusterBytes = std::uint64_t{g.BytesPerSector} * g.SectorsPerCluster;
    // The product is taken in 64 bits before narrowing. 512-byte sectors with code 0xF4 give 2 MiB
    // and pass; 4,096-byte sectors with the same code give 16 MiB and are refused at 0x0D.
    if (clusterBytes > kMaxClusterSize) return refuse(kSectorsPerCluster);
    g.BytesPerCluster = static_cast<std::uint32_t>(clusterBytes);
    const std::uint32_t v = f.clustersPerRecordCode;
    if (v < 0x80) {
        g.RecordSize = (v & 0xFFFF) * g.BytesPerCluster;
    } else {
        // Only the low byte counts here: 0xF6 gives 2^10 = 1,024 bytes, while 0x80 or a low byte
        // of 0 gives a shift of 128 or 256 and so a record size of 0, which is refused below.
        const std::uint32_t shift = 256 - (v & 0xFF);
        g.RecordSize = shift < 32 ? (1u << shift) : 0;
    }
    // A damaged boot sector can ask for records of gigabytes; real ones are 1 to 4 KiB.
    if (g.BytesPerSector == 0) return refuse(kBytesPerSector);
    // A zero sector size also zeroes cluster and record size; testing it first makes *faultAt name
    // 0x0B rather than a later field.
    if (g.BytesPerCluster == 0) return refuse(kSectorsPerCluster);
    if (g.RecordSize == 0 || g.RecordSize > kMaxRecordSize) return refuse(kClustersPerRecord);
    info.mftOffset = f.mftCluster * g.BytesPerCluster;
    info.mftMirrorOffset = f.mftMirrorCluster * g.BytesPerCluster;
    info.volumeBytes = f.totalSectors * g.BytesPerSector;
    info.serialNumber = f.serialNumber;
    return info;
}

std::string SerialText(std::uint64_t serial) { return HexText(serial, 8); }

}  // namespace tarvik::ntfs
