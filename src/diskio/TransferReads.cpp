#include "diskio/TransferReads.h"

#include <algorithm>

namespace tarvik {

bool ReadThroughTransfer(platform::ByteSource& source, std::uint64_t start, std::span<std::uint8_t> out,
                         std::span<std::uint8_t> transfer, const TransferErrorHandler& onFailure) {
    if (transfer.empty()) return out.empty();
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t chunk = std::min(out.size() - done, transfer.size());
        const std::span<std::uint8_t> part = transfer.first(chunk);
        platform::ReadStatus status = source.readAt(start + done, part);
        bool good = status.ok();
        while (!good && onFailure) {
            const ReadErrorAnswer answer = onFailure(status.error);
            if (answer == ReadErrorAnswer::Retry) {
                status = source.readAt(start + done, part);
                good = status.ok();
            } else {
                good = answer == ReadErrorAnswer::Ignore;
                break;
            }
        }
        if (!good) return false;
        std::copy_n(part.begin(), chunk, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += chunk;
    }
    return true;
}

}  // namespace tarvik
