#include "cli/Interrupt.h"

#include <csignal>

namespace tarvik::cli {

namespace {
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
extern "C" void onInterrupt(int) { interrupted.store(true); }
}  // namespace

const std::atomic<bool>& interruptFlag() {
    static const bool installed = [] {
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        return true;
    }();
    (void)installed;
    return interrupted;
}

}  // namespace tarvik::cli
