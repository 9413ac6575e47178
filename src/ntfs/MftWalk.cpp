/*
 * Walks the MFT's records by reading chunks of MFT bytes through MftLayout and handing each record
 * to a visitor. WalkEnd caps the walk at the records that lie on the volume. The chunk buffer is
 * reused, so a visitor's span is only good until it returns.
 */
#include "ntfs/MftWalk.h"

#include <algorithm>
#include <vector>

namespace tarvik::ntfs {

std::uint64_t WalkEnd(const platform::ByteSource& volume, const MftLayout& layout) {
    const std::uint64_t recordSize = layout.Geometry().RecordSize;
    // E.g. a data size of 1,000,000 records of 1024 bytes, with only 800 MiB reachable, gives an
    // end of 819,200.
    return std::min(layout.RecordCount(), layout.ReachableBytes(volume.size()) / recordSize);
}

std::uint64_t WalkMftRecords(platform::ByteSource& volume, const MftLayout& layout, std::uint64_t firstIndex,
                             const MftVisitor& visit) {
    const std::uint64_t recordSize = layout.Geometry().RecordSize;
    const std::uint64_t end = WalkEnd(volume, layout);
    // 64 KiB / 1024-byte records gives 64 records per chunk; a record larger than a chunk still
    // gives 1.
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, kMftChunkBytes / recordSize);
    std::vector<std::uint8_t> chunk;
    std::uint64_t visited = 0;
    for (std::uint64_t index = firstIndex; index < end;) {
        const std::uint64_t count = std::min(perChunk, end - index);
        chunk.resize(count * recordSize);
        const std::uint64_t chunkStart = index * recordSize;
        const bool chunkRead = ReadMftBytes(volume, layout, chunkStart, chunk).ok();
        // Empty when any of the chunk is not on the volume; positions are then reported as 0.
        const auto pieces = layout.Segments(chunkStart, chunk.size());
        std::size_t piece = 0;
        std::uint64_t pieceStart = 0;  // chunk offset of pieces[piece]
        for (std::uint64_t k = 0; k < count; ++k, ++index) {
            const std::uint64_t at = k * recordSize;
            // Advances to the segment that holds this record. E.g. with 1024-byte records and
            // segments of 3072 and 61440 bytes, record k=3 (at 3072) moves to segment 1 with
            // pieceStart 3072.
            while (piece + 1 < pieces.size() && at >= pieceStart + pieces[piece].length)
                pieceStart += pieces[piece++].length;
            MftRecordVisit record;
            record.index = index;
            record.position = pieces.empty() ? 0 : pieces[piece].volumePosition + (at - pieceStart);
            record.bytes = std::span<std::uint8_t>(chunk).subspan(at, recordSize);
            // Only a failed chunk read costs one extra read per record.
            record.readable = chunkRead || ReadMftBytes(volume, layout, index * recordSize, record.bytes).ok();
            ++visited;
            if (!visit(record)) return visited;
        }
    }
    return visited;
}

}  // namespace tarvik::ntfs
