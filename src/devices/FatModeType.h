// The FAT mode: how a walk follows a file's clusters. Consecutively (the next cluster number),
// through FAT copy k (1 to the number of copies), or over the free clusters only, which skips
// every cluster the first FAT marks as taken, as a deleted file's clusters are read back
// between live ones. The item model opens file bytes by it, so it lives below the file systems.
#pragma once

#include <cstdint>

namespace tarvik {

struct TFatMode {
    enum class Kind : std::uint8_t { Consecutive, FatCopy, FreeClusters };

    Kind kind = Kind::Consecutive;
    std::uint8_t copy = 0;  // FatCopy only: the copy's number, 1 for the first FAT

    static constexpr TFatMode Consecutive() { return {}; }
    static constexpr TFatMode FreeClusters() { return {Kind::FreeClusters, 0}; }
    // FAT copy Number; 0 names no copy and means consecutive, as the choice lists count.
    static constexpr TFatMode Copy(std::uint8_t Number) {
        return Number == 0 ? Consecutive() : TFatMode{Kind::FatCopy, Number};
    }

    constexpr bool IsConsecutive() const { return kind == Kind::Consecutive; }
    constexpr bool IsFreeClusters() const { return kind == Kind::FreeClusters; }
    // A mode that reads links from a FAT copy, whose index (as GetFatEntry takes it) is
    // CopyIndex; the other modes give the first copy's index.
    constexpr bool FollowsFatCopy() const { return kind == Kind::FatCopy; }
    constexpr std::uint8_t CopyIndex() const { return FollowsFatCopy() ? static_cast<std::uint8_t>(copy - 1) : 0; }

    friend constexpr bool operator==(TFatMode, TFatMode) = default;
};

}  // namespace tarvik
