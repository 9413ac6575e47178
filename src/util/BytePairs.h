// The search for a pair of bytes: a given byte whose next byte, masked, has a given value.
// The lost-data search runs its pair searches over every byte it examines (frame syncs of
// MPEG audio, the "<H" of an HTML tag), where random data holds a given byte every 256 bytes:
// sixteen positions are tested at once where the processor allows, not one call per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

// The first position from `pos` on, below `limit`, where bytes[i] == first and
// (bytes[i + 1] & mask) == value; `limit` when there is none. The byte at `limit` must be
// readable.
inline std::size_t FindBytePair(const std::uint8_t* bytes, std::size_t pos, std::size_t limit, std::uint8_t first,
                                std::uint8_t mask, std::uint8_t value) {
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i masks = _mm_set1_epi8(static_cast<char>(mask));
    const __m128i values = _mm_set1_epi8(static_cast<char>(value));
    for (; pos + 16 < limit; pos += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + pos + 1));
        const __m128i pair =
            _mm_and_si128(_mm_cmpeq_epi8(here, firsts), _mm_cmpeq_epi8(_mm_and_si128(next, masks), values));
        if (const int found = _mm_movemask_epi8(pair); found != 0)
            return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    }
#endif
    for (; pos < limit; ++pos) {
        const void* at = std::memchr(bytes + pos, first, limit - pos);
        if (!at) return limit;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes);
        if ((bytes[pos + 1] & mask) == value) return pos;
    }
    return limit;
}

}  // namespace tarvik
