// FileBytes: the bytes of one file as its file system follows its clusters, read at any
// offset. The viewer reads files through it, whatever drive they are on. It owns nothing of
// the drive, which must outlive it.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik {

class FileBytes {
public:
    virtual ~FileBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to Out.size() bytes from Offset; returns how many came (fewer past the end,
    // where the clusters end, or where a read fails).
    virtual std::uint64_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) = 0;
};

}  // namespace tarvik
