// Reading a source in chunks, as the NT paths do, each failed chunk handed to a question
// (Abort, Retry, Ignore). Two ways to move a chunk:
//   through a transfer buffer: the chunk is copied on only when good, so an aborted chunk
//     leaves the caller's buffer as it was, and an ignored one receives whatever the
//     transfer buffer holds after the failed read;
//   straight into the caller's buffer: one copy less, which is what a device's bulk reads
//     need to keep up with the disk; the caller's buffer is then the transfer buffer, and
//     an aborted chunk holds whatever the failed read left there.
// Internal to src/diskio.
#pragma once

#include "platform/ByteSource.h"
#include "ports/ReadErrorPrompt.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// Asked with the status of a failed chunk; empty: every failure aborts at once.
using TransferErrorHandler = std::function<ReadErrorAnswer(const platform::ReadStatus& failure)>;

// Reads out.size() bytes from `start` in chunks of at most transfer.size() bytes, through
// that buffer.
bool ReadThroughTransfer(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> transfer, const TransferErrorHandler& onFailure);

// Reads out.size() bytes from `start` in chunks of at most chunkBytes, straight into out.
bool ReadStraightInChunks(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                          std::size_t chunkBytes, const TransferErrorHandler& onFailure);

}  // namespace tarvik
