#include "platform/ErrorMode.h"

#include <atomic>

namespace tarvik::platform {

namespace {
std::atomic<std::uint32_t> mode{0};
}  // namespace

std::uint32_t SetErrorMode(std::uint32_t value) { return mode.exchange(value); }
std::uint32_t ErrorMode() { return mode.load(); }

}  // namespace tarvik::platform
