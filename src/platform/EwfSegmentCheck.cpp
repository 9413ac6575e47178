#include "platform/EwfSegmentCheck.h"

#include "util/ByteView.h"

#include <array>

namespace tarvik::platform {

namespace {
constexpr std::uint64_t kFileHeader = 13;
constexpr std::uint64_t kDescriptor = 76;
// A segment holds a few sections per chunk table; far more than this is a loop in a damaged file.
constexpr int kMostSections = 1 << 20;
}  // namespace

EwfSegmentChain WalkEwfSections(std::uint64_t fileSize, const ReadAt& read) {
    EwfSegmentChain chain;
    const auto cutShort = [&](std::uint64_t needs) {
        chain.end = EwfSegmentChain::End::CutShort;
        chain.needs = needs;
        return chain;
    };
    std::uint64_t at = kFileHeader;
    for (int n = 0; n < kMostSections; ++n) {
        if (at > fileSize || fileSize - at < kDescriptor) return cutShort(at + kDescriptor);
        std::array<std::uint8_t, kDescriptor> bytes{};
        if (!read(at, bytes)) return chain;
        const ByteView d(bytes);
        const auto isType = [&](const char* name, std::size_t length) { return d.hasAscii(0, name) && d.u8or0(length) == 0; };
        if (isType("next", 4) || isType("done", 4)) {
            chain.end = isType("next", 4) ? EwfSegmentChain::End::Next : EwfSegmentChain::End::Done;
            return chain;
        }
        const std::uint64_t next = d.u64or0(0x10);
        const std::uint64_t size = d.u64or0(0x18);
        // The section's own bytes must be there, whatever the next offset says.
        if (size > fileSize - at) return cutShort(size > UINT64_MAX - at ? UINT64_MAX : at + size);
        if (next <= at) return chain;  // a chain that does not move on: damaged, not short
        at = next;
    }
    return chain;
}

}  // namespace tarvik::platform
