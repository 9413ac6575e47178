// Worker threads that prepare the windows of a long pass ahead of the one thread that takes
// them in order (the lost-drive search's sectors, the lost-data search's clusters). Slot
// k % size holds window k; a worker takes the next window that is no further ahead of the
// taker than the slots reach, and the taker, waiting for its window, tells the workers where
// it is, so the slots behind it are free again.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvik {

// Window has the members Index (std::uint64_t: the window a worker took into the slot), Busy
// (a worker prepares it) and Read (prepared; when not, the taker prepares it itself).
template <class Window>
class WindowWorkers {
public:
    // Prepares Window number Index; Scratch is the calling worker's own buffer.
    using Prepare = std::function<void(Window& Slot, std::uint64_t Index, std::vector<std::uint8_t>& Scratch)>;

    WindowWorkers() = default;
    ~WindowWorkers() { Stop(); }
    WindowWorkers(const WindowWorkers&) = delete;
    WindowWorkers& operator=(const WindowWorkers&) = delete;

    // Slots slots (at least one) for Windows windows, prepared by up to Workers threads: fewer
    // when the system gives no more, none at all leaves the taker to do the work alone.
    void Start(std::uint64_t Windows, std::size_t Slots, unsigned Workers, Prepare Work) {
        windows_ = Windows;
        prepare_ = std::move(Work);
        slots_.resize(std::max<std::size_t>(1, Slots));
        for (unsigned i = 0; i < Workers; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    // Ends the workers; a window being prepared is finished first.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    bool Running() const { return !threads_.empty(); }
    Window& Slot(std::uint64_t Index) { return slots_[Index % slots_.size()]; }

    // Waits until a worker has prepared window Index. Wait runs while the workers are behind
    // (every 50 ms), so a progress display stays alive; its false ends the wait with false.
    bool Await(std::uint64_t Index, const std::function<bool()>& Wait) {
        std::unique_lock lock(mutex_);
        if (Index != current_) {
            current_ = Index;
            changed_.notify_all();
        }
        const Window& window = Slot(Index);
        while (window.Index != Index || window.Busy) {
            if (changed_.wait_for(lock, kWaitStep) == std::cv_status::timeout) {
                lock.unlock();
                const bool goOn = Wait();
                lock.lock();
                if (!goOn) return false;
            }
        }
        return true;
    }

private:
    static constexpr auto kWaitStep = std::chrono::milliseconds(50);

    bool claimable() {
        next_ = std::max(next_, current_);
        return next_ < windows_ && next_ < current_ + slots_.size() && !Slot(next_).Busy;
    }

    void work() {
        std::vector<std::uint8_t> scratch;
        for (;;) {
            std::uint64_t index = 0;
            Window* window = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || claimable(); });
                if (stop_) return;
                index = next_++;
                window = &Slot(index);
                window->Index = index;
                window->Busy = true;
            }
            // The slot is this worker's alone until it is done: the taker reads only the slot of
            // its own window, and no other worker takes a busy slot.
            try {
                prepare_(*window, index, scratch);
            } catch (...) {
                window->Read = false;  // the taker prepares the window itself
            }
            {
                std::lock_guard lock(mutex_);
                window->Busy = false;
            }
            changed_.notify_all();
        }
    }

    Prepare prepare_;
    std::uint64_t windows_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Window> slots_;  // window k in slot k % size
    std::uint64_t next_ = 0;     // the next window a worker takes
    std::uint64_t current_ = 0;  // the window the taker is in; slots before it are free
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvik
