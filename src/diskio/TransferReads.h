// Reading a source in chunks through a transfer buffer, as the NT paths do: each chunk is
// read into the transfer buffer and copied on only when it is good, so a failed chunk leaves
// the caller's buffer as it was (Abort), or receives whatever the transfer buffer holds
// after the failed read (Ignore). Internal to src/diskio.
#pragma once

#include "platform/ByteSource.h"
#include "ports/ReadErrorPrompt.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik {

// Asked with the errno of a failed chunk; empty: every failure aborts at once.
using TransferErrorHandler = std::function<ReadErrorAnswer(int error)>;

// Reads out.size() bytes from `start` in chunks of at most transfer.size() bytes.
bool ReadThroughTransfer(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> transfer, const TransferErrorHandler& onFailure);

}  // namespace tarvik
