#include "platform/Clock.h"

#include <time.h>

namespace tarvik::platform {

std::uint32_t SteadyClock::tickMs() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

const Clock& steadyClock() {
    // Keeps no state: every copy reads the same system clock.
    static const SteadyClock clock;
    return clock;
}

}  // namespace tarvik::platform
