/*
 * Reads a byte source in chunks for the NT disk paths. Both public functions walk the output in
 * steps no larger than their chunk size and hand each step to readChunk. readChunk keeps asking
 * the handler until the chunk reads, is ignored or is aborted. The first chunk that ends false
 * stops the walk, and the chunks after it stay unread.
 */
#include "diskio/TransferReads.h"

#include <algorithm>

namespace tarvik {

namespace {

// Reads one chunk into `into`, asking about a failure until it is good, ignored or aborted.
bool readChunk(platform::ByteSource& source, std::uint64_t at, std::span<std::uint8_t> into,
               const TransferErrorHandler& onFailure) {
    platform::ReadStatus status = source.readAt(at, into);
    if (status.ok()) return true;
    // Without a handler the loop never runs, so any failure returns false. Retry rereads the same
    // chunk, so a handler that always answers Retry keeps looping while the read fails.
    while (onFailure) {
        const ReadErrorAnswer answer = onFailure(status);
        if (answer != ReadErrorAnswer::Retry) return answer == ReadErrorAnswer::Ignore;
        status = source.readAt(at, into);
        if (status.ok()) return true;
    }
    return false;
}

}  // namespace

bool ReadThroughTransfer(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> transfer, const TransferErrorHandler& onFailure) {
    // A chunk of 0 bytes would never advance `done`, so an empty transfer buffer can only satisfy
    // an empty request.
    if (transfer.empty()) return out.empty();
    for (std::size_t done = 0; done < out.size();) {
        // For example, 150 KiB through a 64 KiB buffer reads chunks of 64, 64 and 22 KiB, at
        // start, start + 64 KiB and start + 128 KiB.
        const std::size_t chunk = std::min(out.size() - done, transfer.size());
        if (!readChunk(source, start + done, transfer.first(chunk), onFailure)) return false;
        // This copy also runs for an ignored chunk, which passes on the failed read's bytes.
        std::copy_n(transfer.begin(), chunk, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += chunk;
    }
    return true;
}

bool ReadStraightInChunks(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                          std::size_t chunkBytes, const TransferErrorHandler& onFailure) {
    // Same guard as above: a chunk size of 0 could never make progress.
    if (chunkBytes == 0) return out.empty();
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t chunk = std::min(out.size() - done, chunkBytes);
        if (!readChunk(source, start + done, out.subspan(done, chunk), onFailure)) return false;
        done += chunk;
    }
    return true;
}

}  // namespace tarvik
