// The lost-data port: what the browser's "Find lost data" asks before the search runs (the
// cluster range, in the cluster dialog of the desktop program), the options of the browser
// that the search follows, and the browser that stays disabled while it runs.
#pragma once

#include <cstdint>

namespace tarvik {

// The proposal and, after a confirmed ChooseClusterRange, the answer. Data clusters are
// numbered from 2, so the last one is MaxCluster + 1.
struct ClusterRange {
    std::uint32_t MaxCluster = 0;       // the volume's cluster count
    std::uint32_t StartCluster = 2;
    std::uint32_t EndCluster = 0;
    std::uint32_t BytesPerCluster = 0;  // 32 bits: 64 KiB clusters
};

// The options of the search (the browser's FindLostFiles and LostDefaultSize, and the size
// estimate, which is off unless asked for).
struct LostFileSettings {
    bool FindLostFiles = true;
    std::uint32_t LostDefaultSize = 1474560;
    bool EstimateSizes = false;
};

class LostDataDialog {
public:
    virtual ~LostDataDialog() = default;
    // Asks for the range; false when the user cancels (Range is then unchanged).
    virtual bool ChooseClusterRange(ClusterRange& Range) = 0;
    virtual LostFileSettings FileSettings() const = 0;
    virtual void SetBrowserEnabled(bool /*Enabled*/) {}
};

}  // namespace tarvik
