// EWF segment files: the walk along a segment's chain of section descriptors, over the
// input as the file's bytes (a chain that loops or points past the file must end).
#include "FuzzSupport.h"
#include "platform/EwfSegmentCheck.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = [data, size](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > size || size - offset < out.size()) return false;
        std::memcpy(out.data(), data + offset, out.size());
        return true;
    };
    (void)tarvik::platform::WalkEwfSections(size, read);
    return 0;
}
