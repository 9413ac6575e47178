// Ctrl+C for the long commands: the first interrupt sets a flag that the engine polls (the
// scan before each record, the recovery before each file), so output already written stays
// whole; the command then exits with 130.
#pragma once

#include <atomic>

namespace tarvik::cli {

// Installs the handler (once) and returns the flag it sets.
const std::atomic<bool>& interruptFlag();

}  // namespace tarvik::cli
