// How much memory the program's allocator has handed out and not yet taken back: the
// figure of the FAT browser's memory panel.
#pragma once

#include <cstdint>

namespace tarvik::platform {

std::uint64_t allocatedBytes();

}  // namespace tarvik::platform
