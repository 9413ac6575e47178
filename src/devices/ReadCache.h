// The read-ahead cache: four lines of up to 2 MiB, shared by all devices, allocated once.
// A line is filled with ReadAhead sectors of one device and scored by Priority: 15 when
// filled, +1 when it serves a lookup, -1 on every lookup it does not serve. The victim of a
// fill is the first line of the lowest Priority below 15, or line 0 when all are at 15.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tarvik {

class TDevice;

inline constexpr int kCacheLineCount = 4;

struct TCacheLine {
    const TDevice* Owner = nullptr;
    std::uint8_t Priority = 0;
    std::uint32_t FirstSector = 0;
    std::uint32_t LastSector = 0;
};

// The cache's work, for TDevice.
class TReadCache {
public:
    // Reads through the cache (the caller has checked that the device may use it): serves
    // what the lines hold, fills a victim line with ReadAhead sectors, reads the rest direct.
    static bool Read(TDevice& device, std::uint32_t sector, std::uint16_t count, bool showErrors,
                     std::span<std::uint8_t> buffer);
    // Empties the lines the device owns.
    static void Forget(const TDevice* device);
};

// The victim rule on its own: the first line of the lowest priority below 15, else line 0.
int VictimLine(const std::array<std::uint8_t, kCacheLineCount>& priorities);

// The option EnableCache (ApplyOptions); false when the program starts.
void SetCacheEnabled(bool value);
bool CacheEnabled();

// The header of line i (0..3), for the tests and the debug box.
TCacheLine CacheLineState(int index);
// Empties all lines (program start; tests).
void ResetReadCache();

}  // namespace tarvik
