// The four process-wide flags that the NTFS window shares with its scan and recovery
// workers: set by the window before a worker starts, cleared by the worker when it ends.
#pragma once

#include <atomic>

namespace tarvik::ui {

inline std::atomic<bool> Scanning{false};
inline std::atomic<bool> StopScan{false};
inline std::atomic<bool> Recovering{false};
inline std::atomic<bool> StopRecovery{false};

}  // namespace tarvik::ui
