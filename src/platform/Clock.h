// Milliseconds since system start, as the progress estimate and the read-ahead measurement
// need it. Tests use ManualClock so time-based rules hold without sleeping.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvik::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Wraps after 49.7 days, as the tick counts it stands in for.
    virtual std::uint32_t tickMs() const = 0;
};

class SteadyClock : public Clock {
public:
    std::uint32_t tickMs() const override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(std::uint32_t start = 1000) : now_(start) {}
    std::uint32_t tickMs() const override { return now_; }
    void set(std::uint32_t ms) { now_ = ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::atomic<std::uint32_t> now_;
};

// The steady clock of the system; the engine takes its clock from its context.
const Clock& steadyClock();

}  // namespace tarvik::platform
