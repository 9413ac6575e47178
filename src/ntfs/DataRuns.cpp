/*
 * Decodes an NTFS run list into absolute cluster runs. Each header byte gives the widths of a
 * little-endian length and a signed offset, and the offset is added to a running cluster number.
 * Any malformed run ends the walk with ok still false, keeping only the runs decoded before it.
 */
#include "ntfs/DataRuns.h"

#include "ntfs/AttributeHeader.h"

namespace tarvik::ntfs {

namespace {
// Eight bytes is the widest field a 64-bit value holds.
constexpr std::size_t kMaxFieldBytes = 8;
}  // namespace

DataRunList DecodeDataRuns(const ByteView& attribute) {
    // The run list's offset comes from the attribute header at 0x20.
    return DecodeDataRunsAt(attribute, attribute.u16or0(attr::kRunsOffset));
}

DataRunList DecodeDataRunsAt(const ByteView& bytes, std::size_t at) {
    DataRunList list;
    std::uint64_t lcn = 0;
    bool first = true;
    // Every run moves `at` forward by at least one byte, so the walk ends with the view.
    while (true) {
        const auto header = bytes.u8(at);
        // Running out of bytes before the closing 0 byte returns the list with ok false.
        if (!header) return list;  // no 0 byte before the end: corrupt
        if (*header == 0) break;
        const std::size_t lengthBytes = *header & 0x0F;
        const std::size_t offsetBytes = *header >> 4;
        if (lengthBytes > kMaxFieldBytes || offsetBytes > kMaxFieldBytes ||
            !bytes.contains(at + 1, lengthBytes + offsetBytes))
            return list;
        std::uint64_t length = 0;
        // Little-endian: byte i is shifted by 8 × i bits.
        for (std::size_t i = 0; i < lengthBytes; ++i) length |= std::uint64_t{bytes.u8or0(at + 1 + i)} << (8 * i);
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < offsetBytes; ++i)
            offset |= std::uint64_t{bytes.u8or0(at + 1 + lengthBytes + i)} << (8 * i);

        DataRun run;
        run.clusters = length;
        // A sparse run leaves lcn where it was.
        run.sparse = offsetBytes == 0 || offset == 0;
        if (!run.sparse) {
            // After the first run, the top bit of the last offset byte marks a negative offset.
            // The first flag is cleared by any run, sparse ones included.
            const bool negative = !first && offsetBytes < kMaxFieldBytes && (offset >> (8 * offsetBytes - 1)) & 1;
            const bool negative64 = !first && offsetBytes == kMaxFieldBytes && (offset >> 63) & 1;
            if (negative) {
                // Example: one offset byte 0xFE gives 0x100 − 0xFE = 2, so lcn moves back 2
                // clusters.
                const std::uint64_t magnitude = (std::uint64_t{1} << (8 * offsetBytes)) - offset;
                if (magnitude > lcn) return list;
                lcn -= magnitude;
            } else if (negative64) {
                // Two's complement of a full 64-bit offset.
                const std::uint64_t magnitude = ~offset + 1;
                if (magnitude > lcn) return list;
                lcn -= magnitude;
            } else {
                // Clusters past 2^64 are refused rather than wrapped.
                if (offset > UINT64_MAX - lcn) return list;
                lcn += offset;
            }
            run.lcn = lcn;
        }
        first = false;
        list.runs.push_back(run);
        // Always at least one byte forward, so the loop ends.
        at += 1 + lengthBytes + offsetBytes;
    }
    list.ok = true;
    return list;
}

}  // namespace tarvik::ntfs
