#include "fat/FatFileBytes.h"

namespace tarvik {

std::uint64_t FatFileBytes::ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) {
    if (Offset >= stream_.Size()) return 0;
    // Reading on from where the last read ended needs no seek, which walks the chain again.
    if (stream_.Position() != static_cast<std::int64_t>(Offset))
        stream_.Seek(static_cast<std::int64_t>(Offset), SeekOrigin::Begin);
    std::uint64_t got = 0;
    while (got < Out.size()) {
        const std::uint32_t piece = stream_.Read(Out.subspan(static_cast<std::size_t>(got)));
        if (piece == 0) break;
        got += piece;
    }
    return got;
}

}  // namespace tarvik
