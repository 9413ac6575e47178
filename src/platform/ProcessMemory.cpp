#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace tarvik::platform {

std::uint64_t allocatedBytes() {
    // Blocks in use from the heap arenas plus the blocks that were mapped on their own.
    const struct mallinfo2 info = mallinfo2();
    return std::uint64_t(info.uordblks) + std::uint64_t(info.hblkhd);
}

}  // namespace tarvik::platform
