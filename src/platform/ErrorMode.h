// The process error mode (SetErrorMode): whether the system may show its own critical-error
// boxes, for example for a drive that is not ready. Linux has no such boxes; the mode is
// kept and reported so that the options behave as the user set them.
#pragma once

#include <cstdint>

namespace tarvik::platform {

inline constexpr std::uint32_t kSemFailCriticalErrors = 1;

// Sets the mode and returns the previous one.
std::uint32_t SetErrorMode(std::uint32_t mode);
std::uint32_t ErrorMode();

}  // namespace tarvik::platform
