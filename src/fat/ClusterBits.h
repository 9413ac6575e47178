// The lost-data search's map of accounted clusters: one bit per cluster up to the last of the
// range, least significant bit first, so a volume of 268 million clusters costs 32 MiB at
// most. Bit 0 stands for folders addressed by sectors. Clusters past the map are never set.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik::fat {

class ClusterBits {
public:
    ClusterBits() = default;
    // ((Last + 1) div 8) + 1 bytes, all clear.
    explicit ClusterBits(std::uint32_t Last) : bytes_(std::size_t(Last) / 8 + 1, 0), last_(Last) {}

    bool Test(std::uint32_t n) const { return n <= last_ && !bytes_.empty() && (bytes_[n / 8] >> (n % 8) & 1) != 0; }
    void Set(std::uint32_t n) {
        if (n <= last_ && !bytes_.empty()) bytes_[n / 8] = static_cast<std::uint8_t>(bytes_[n / 8] | (1u << (n % 8)));
    }
    std::size_t Bytes() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t last_ = 0;
};

}  // namespace tarvik::fat
