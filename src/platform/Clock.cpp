#include "platform/Clock.h"

#include <time.h>

namespace tarvik::platform {

std::uint32_t SteadyClock::tickMs() const {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

namespace {
SteadyClock steadyClock;
std::atomic<Clock*> currentClock{&steadyClock};
}  // namespace

Clock& systemClock() { return *currentClock.load(); }
void setSystemClock(Clock* clock) { currentClock.store(clock ? clock : &steadyClock); }

}  // namespace tarvik::platform
