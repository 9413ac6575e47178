/*
 * Checks the signature, then compares the last two bytes of each 512-byte block with the update
 * sequence number and restores them from the array, reporting where a check failed.
 */
#include "ntfs/Fixups.h"

#include "util/ByteView.h"

namespace tarvik::ntfs {

bool ApplyFixups(std::span<std::uint8_t> record, std::size_t* faultAt) {
    const auto fault = [faultAt](std::size_t at) {
        if (faultAt) *faultAt = at;
        return false;
    };
    const ByteView view(record);
    if (!view.hasAscii(0, "FILE")) return fault(0);
    const std::size_t u = view.u16or0(0x04);
    const std::size_t n = view.u16or0(0x06);
    // A count of 0 or 1 lists no blocks, so the record passes unchanged.
    if (n <= 1) return true;
    if (!view.contains(u, 2)) return fault(0x04);
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t p = i * kFixupStride;
        if (p > record.size() || !view.contains(u + 2 * i, 2)) return fault(0x06);
        if (record[p - 2] != record[u] || record[p - 1] != record[u + 1]) return fault(p - 2);
        record[p - 2] = record[u + 2 * i];
        record[p - 1] = record[u + 2 * i + 1];
    }
    return true;
}

}  // namespace tarvik::ntfs
