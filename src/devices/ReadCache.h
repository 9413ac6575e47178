// The read-ahead cache: four lines of up to 2 MiB, shared by the devices that use it. A line
// is filled with ReadAhead sectors of one device and scored by Priority: 15 when filled, +1
// when it serves a lookup, -1 on every lookup it does not serve. The victim of a fill is the
// first line of the lowest Priority below 15, or line 0 when all are at 15.
//
// A cache is an object: the devices made with one engine context share that context's cache
// (ReadCacheOf), and a test or a second scan can make its own and hand it to its devices. Its memory is taken at
// the first fill and kept for the cache's life; a read allocates nothing after that.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace tarvik {

class EngineContext;
class TDevice;

inline constexpr int kCacheLineCount = 4;

struct TCacheLine {
    const TDevice* Owner = nullptr;
    std::uint8_t Priority = 0;
    std::uint32_t FirstSector = 0;
    std::uint32_t LastSector = 0;
};

class TReadCache {
public:
    TReadCache() = default;
    TReadCache(const TReadCache&) = delete;
    TReadCache& operator=(const TReadCache&) = delete;

    // The option EnableCache (ApplyOptions); false when made.
    void SetEnabled(bool value) { enabled_.store(value); }
    bool Enabled() const { return enabled_.load(); }

    // Reads through the cache (the device has checked that it may use it): serves what the
    // lines hold, fills a victim line with ReadAhead sectors, reads the rest direct. A request
    // inside the sectors of the last fill that failed is read directly: another fill would
    // fail the same way and ask the user again, sector after sector of a scan.
    bool Read(TDevice& device, std::uint32_t sector, std::uint16_t count, bool showErrors,
              std::span<std::uint8_t> buffer);
    // Empties the lines the device owns.
    void Forget(const TDevice* device);
    // Empties all lines.
    void Reset();
    // The header of line i (0..3), for the tests and the debug box.
    TCacheLine Line(int index) const;

private:
    struct Slot {
        TCacheLine header;
        std::unique_ptr<std::uint8_t[]> data;  // kCacheLineBytes, taken at the first fill
    };
    bool Lookup(const TDevice& device, std::uint32_t& sector, std::uint16_t& count, std::span<std::uint8_t>& buffer);

    std::array<Slot, kCacheLineCount> lines_;
    // The device and sectors of the last fill that failed (Priority unused).
    TCacheLine failedFill_;
    std::atomic<bool> enabled_{false};
};

// The victim rule on its own: the first line of the lowest priority below 15, else line 0.
int VictimLine(const std::array<std::uint8_t, kCacheLineCount>& priorities);

// The cache of the devices made with this context, made at its first use (switched off).
std::shared_ptr<TReadCache> ReadCacheOf(EngineContext& engine);

}  // namespace tarvik
