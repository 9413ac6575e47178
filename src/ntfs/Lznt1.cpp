/*
 * DecompressLznt1 walks the chunk headers, gives each chunk its own 4096-byte slice of the unit
 * (shorter at the unit's end), and fills with zeros whatever a chunk does not produce.
 * decompressChunk expands one compressed chunk inside its slice, checking every read and back
 * reference against the bounds.
 */
#include "ntfs/Lznt1.h"

#include <algorithm>

namespace tarvik::ntfs {

namespace {

constexpr std::uint16_t kLengthMask = 0x0FFF, kCompressedBit = 0x8000;

bool corrupt(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

// One compressed chunk into `out` (at most 4096 bytes of it); the bytes written, or -1.
std::ptrdiff_t decompressChunk(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::string* error) {
    std::size_t at = 0, p = 0;
    while (at < in.size()) {
        const std::uint8_t flags = in[at++];
        for (int bit = 0; bit < 8 && at < in.size(); ++bit) {
            if ((flags & (1u << bit)) == 0) {
                // The comma operator stores the reason through corrupt and then returns -1.
                if (p >= out.size()) return corrupt(error, "compressed chunk longer than 4096 bytes"), -1;
                out[p++] = in[at++];
                continue;
            }
            if (at + 2 > in.size()) return corrupt(error, "compressed chunk ends inside a back reference"), -1;
            const std::uint16_t token = static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
            at += 2;
            if (p == 0) return corrupt(error, "back reference at the start of a chunk"), -1;
            // The offset field has as many bits as it takes to reach back over all of the
            // chunk's output so far (at least 4).
            unsigned lengthBits = 12;
            // For example, p = 16 keeps 12 length bits, p = 17 drops to 11, and p = 4096 drops to
            // 4, leaving 12 offset bits.
            for (std::size_t q = p - 1; q >= 0x10; q >>= 1) --lengthBits;
            const std::size_t offset = (token >> lengthBits) + 1u;
            // With p = 100 (9 length bits), token 0x0203 gives offset 1 + 1 = 2 and length 3 + 3 =
            // 6.
            const std::size_t length = (token & ((1u << lengthBits) - 1)) + 3u;
            if (offset > p) return corrupt(error, "back reference before the chunk's start"), -1;
            if (length > out.size() - p) return corrupt(error, "compressed chunk longer than 4096 bytes"), -1;
            // Byte by byte: a reference may overlap what it writes (a repeated pattern).
            for (std::size_t i = 0; i < length; ++i, ++p) out[p] = out[p - offset];
        }
    }
    return static_cast<std::ptrdiff_t>(p);
}

}  // namespace

bool DecompressLznt1(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::string* error) {
    std::size_t at = 0, produced = 0;
    // Input left over once the unit is full is ignored.
    while (at + 2 <= in.size() && produced < out.size()) {
        const std::uint16_t header = static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
        if (header == 0) break;
        // For example, header 0xB0FF is compressed, with 0x0FF + 1 = 256 bytes of data.
        const std::size_t length = (header & kLengthMask) + 1u;
        at += 2;
        if (length > in.size() - at) return corrupt(error, "compressed chunk runs past the compressed data");
        const auto data = in.subspan(at, length);
        at += length;
        auto target = out.subspan(produced, std::min(kLznt1ChunkBytes, out.size() - produced));
        std::size_t written;
        if (header & kCompressedBit) {
            const auto n = decompressChunk(data, target, error);
            if (n < 0) return false;
            written = static_cast<std::size_t>(n);
        } else {
            if (length > target.size()) return corrupt(error, "stored chunk longer than the unit's rest");
            std::copy(data.begin(), data.end(), target.begin());
            written = length;
        }
        std::fill(target.begin() + static_cast<std::ptrdiff_t>(written), target.end(), 0);
        // The next chunk starts at the next 4096-byte boundary, whatever this one produced.
        produced += target.size();
    }
    // Output left after the input's end, or after a zero header, becomes zeros.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(produced), out.end(), 0);
    return true;
}

}  // namespace tarvik::ntfs
