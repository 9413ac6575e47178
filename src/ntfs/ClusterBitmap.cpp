/*
 * Loads the volume's cluster bitmap and answers whether a cluster range is in use.
 * ReadClusterBitmap finds record 6 through the MFT layout, applies its fixups and decodes its
 * non-resident data runs. It then reads each run's bytes into one buffer laid out in VCN order,
 * and AnyInUse tests ranges against that buffer.
 */
#include "ntfs/ClusterBitmap.h"

#include "ntfs/Attributes.h"
#include "ntfs/Fixups.h"

#include <algorithm>

namespace tarvik::ntfs {

bool ClusterBitmap::AnyInUse(std::uint64_t lcn, std::uint64_t count) const {
    // Clusters past the bitmap are not looked at.
    std::uint64_t end = std::min(lcn + count, Clusters());
    // Bit by bit up to a byte boundary, then whole bytes, then the last bits.
    while (lcn < end && (lcn & 7) != 0) {
        // Example: lcn 5, count 20 (end 25) tests bits 5 to 7 here, whole bytes for clusters 8 to
        // 23 below, then bit 24.
        if (bits_[lcn >> 3] & (1u << (lcn & 7))) return true;
        ++lcn;
    }
    // A start past the bitmap makes end − lcn wrap around; the lcn < end test then stops this
    // loop, so such a range reads nothing and gives false.
    while (end - lcn >= 8 && lcn < end) {
        if (bits_[lcn >> 3] != 0) return true;
        lcn += 8;
    }
    for (; lcn < end; ++lcn)
        if (bits_[lcn >> 3] & (1u << (lcn & 7))) return true;
    return false;
}

std::optional<ClusterBitmap> ReadClusterBitmap(platform::ByteSource& volume, const MftLayout& layout) {
    const TNtfsGeometry& geometry = layout.Geometry();
    const auto position = layout.RecordPosition(kBitmapRecord);
    if (!position) return std::nullopt;
    std::vector<std::uint8_t> record(geometry.RecordSize);
    if (!ReadRecordAt(volume, &layout, *position, record) || !ApplyFixups(record)) return std::nullopt;
    const auto attribute = FindAttribute(record, atData, false);
    const ByteView data(attribute);
    if (data.u8or0(attr::kNonResident) != attr::kIsNonResident) return std::nullopt;
    // Checked for failure only together with the size below.
    const auto runs = DecodeDataRuns(data);
    const std::uint64_t size = data.u64or0(attr::kDataSize);
    // One bit per cluster of the volume, rounded up to 8 bytes: anything larger is damage.
    const std::uint64_t most = volume.size() / geometry.BytesPerCluster / 8 + 8;
    if (!runs.ok || size == 0 || size > most) return std::nullopt;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(size), 0);
    std::uint64_t at = 0;
    const std::uint64_t cluster = geometry.BytesPerCluster;
    for (const DataRun& run : runs.runs) {
        if (at >= size) break;
        // Bytes this run adds, cut at the data size. The comparison divides rather than
        // multiplies, so a huge cluster count cannot overflow. Example: 32,768 bytes left and
        // 4,096-byte clusters allow 8 clusters, so a 10-cluster run takes only 32,768 bytes.
        const std::uint64_t take = run.clusters > (size - at) / cluster ? size - at : run.clusters * cluster;
        // A sparse run leaves its bytes zero, which reads as free clusters.
        if (!run.sparse) {
            if (run.lcn > volume.size() / cluster) return std::nullopt;
            const auto read = volume.readAt(run.lcn * geometry.BytesPerCluster,
                                            std::span(bits).subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(take)));
            if (!read) return std::nullopt;
        }
        at += take;
    }
    // Runs that end before the data size leave the bitmap incomplete.
    if (at < size) return std::nullopt;
    return ClusterBitmap(std::move(bits));
}

}  // namespace tarvik::ntfs
