#include "devices/SectorLookAhead.h"

#include "devices/Device.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace tarvik {

namespace {

// 64 KiB windows: the kernel copies each read into a buffer that stays in the processor's
// cache, which measured half the processor time of 1 MiB windows.
constexpr std::uint32_t kWindowBytes = 1 << 16;
constexpr unsigned kMostWorkers = 4;
constexpr unsigned kSlotsPerWorker = 8;
constexpr std::size_t kSmallestSector = 512;
constexpr auto kWaitStep = std::chrono::milliseconds(50);

}  // namespace

SectorLookAhead::SectorLookAhead(const TDevice& Device, std::uint32_t First, std::uint32_t Last,
                                 const TLostDriveAnalyser& Analyser)
    : device_(Device), analyser_(Analyser), first_(First), last_(Last) {
    sectorBytes_ = Device.BytesPerSector;
    // The tests look at 512 bytes at least; the search pads a smaller sector itself.
    if (sectorBytes_ < kSmallestSector || First > Last || !Device.ReadsFromAnyThread()) return;
    perWindow_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kWindowBytes / sectorBytes_, 1, UINT16_MAX));
    windows_ = (std::uint64_t(Last) - First) / perWindow_ + 1;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
    slots_.resize(workers * kSlotsPerWorker);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // no more threads: those that started do the work, or the search alone
        }
    }
}

SectorLookAhead::~SectorLookAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::uint32_t SectorLookAhead::countOf(std::uint64_t index) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(perWindow_, std::uint64_t(last_) - firstOf(index) + 1));
}

void SectorLookAhead::judgeAhead(Window& window, std::uint64_t index) {
    window.Read = false;
    const std::uint32_t count = countOf(index);
    window.Bytes.resize(std::size_t(count) * sectorBytes_);
    // A window that fails is read by the search, sector by sector, which says what failed.
    if (!device_.ReadStraight(firstOf(index), static_cast<std::uint16_t>(count), window.Bytes)) return;
    window.Verdicts.resize(count);
    const std::span<const std::uint8_t> bytes(window.Bytes);
    for (std::uint32_t i = 0; i < count; ++i)
        window.Verdicts[i] = analyser_.JudgeSector(bytes.subspan(std::size_t(i) * sectorBytes_, sectorBytes_));
    window.Read = true;
}

bool SectorLookAhead::claimable() const {
    const std::uint64_t next = std::max(next_, current_);
    return next < windows_ && next < current_ + slots_.size() && !slots_[next % slots_.size()].Busy;
}

void SectorLookAhead::work() {
    for (;;) {
        std::uint64_t index = 0;
        Window* window = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || claimable(); });
            if (stop_) return;
            next_ = std::max(next_, current_);
            index = next_++;
            window = &slots_[index % slots_.size()];
            window->Index = index;
            window->Busy = true;
        }
        // The slot is this worker's alone until it is done: the search reads only the slot of
        // its own window, and no other worker takes a busy slot.
        try {
            judgeAhead(*window, index);
        } catch (...) {
            window->Read = false;  // the search reads the window itself
        }
        {
            std::lock_guard lock(mutex_);
            window->Busy = false;
        }
        changed_.notify_all();
    }
}

bool SectorLookAhead::awaitWorkers(std::uint64_t index, const std::function<bool()>& wait) {
    std::unique_lock lock(mutex_);
    if (index != current_) {
        current_ = index;
        changed_.notify_all();
    }
    const Window& window = slots_[index % slots_.size()];
    while (window.Index != index || window.Busy) {
        if (changed_.wait_for(lock, kWaitStep) == std::cv_status::timeout) {
            lock.unlock();
            const bool goOn = wait();
            lock.lock();
            if (!goOn) return false;
        }
    }
    return true;
}

bool SectorLookAhead::Of(std::uint32_t N, const std::function<bool()>& Wait, Judged& Out) {
    if (workers_.empty() || N < first_ || N > last_) return false;
    const std::uint64_t index = (std::uint64_t(N) - first_) / perWindow_;
    if (index != held_) {
        if (!awaitWorkers(index, Wait)) return false;
        held_ = index;
    }
    const Window& window = slots_[index % slots_.size()];
    if (!window.Read) return false;
    const std::size_t at = std::size_t(N - firstOf(index));
    Out.Bytes = std::span<const std::uint8_t>(window.Bytes).subspan(at * sectorBytes_, sectorBytes_);
    Out.Verdict = &window.Verdicts[at];
    return true;
}

}  // namespace tarvik
