#include "devices/ReadCache.h"

#include "devices/Device.h"
#include "ports/EngineContext.h"

#include <algorithm>

namespace tarvik {

namespace {
constexpr std::uint8_t kTopPriority = 15;
}  // namespace

// Serves the first part of a request that a line holds. Only the first line that holds
// Sector serves; every other line, of every device, loses a point. True when complete;
// otherwise sector, count and buffer are advanced past what was served.
bool TReadCache::Lookup(const TDevice& device, std::uint32_t& sector, std::uint16_t& count,
                        std::span<std::uint8_t>& buffer) {
    bool completed = false, found = false;
    const std::size_t bytesPerSector = device.BytesPerSector;
    for (auto& line : lines_) {
        TCacheLine& h = line.header;
        if (found || h.Owner != &device || sector < h.FirstSector || sector > h.LastSector) {
            if (h.Priority > 0) --h.Priority;
            continue;
        }
        found = true;
        if (h.Priority < kTopPriority) ++h.Priority;
        // 64-bit arithmetic: a line ending at sector 2^32 - 1 must not wrap.
        std::uint64_t n = count;
        completed = true;
        if (std::uint64_t(sector) + count - 1 > h.LastSector) {
            n = std::uint64_t(h.LastSector) - sector + 1;
            completed = false;
        }
        const std::size_t bytes = static_cast<std::size_t>(n) * bytesPerSector;
        const std::size_t from = std::size_t(sector - h.FirstSector) * bytesPerSector;
        std::copy_n(line.data.get() + from, bytes, buffer.begin());
        if (!completed) {
            sector += static_cast<std::uint32_t>(n);
            count = static_cast<std::uint16_t>(count - n);
            buffer = buffer.subspan(bytes);
        }
    }
    return completed;
}

int VictimLine(const std::array<std::uint8_t, kCacheLineCount>& priorities) {
    std::size_t victim = 0;
    for (std::size_t i = 1; i < priorities.size(); ++i)
        if (priorities[i] < priorities[victim]) victim = i;
    return priorities[victim] < kTopPriority ? static_cast<int>(victim) : 0;
}

bool TReadCache::Read(TDevice& device, std::uint32_t sector, std::uint16_t count, bool showErrors,
                      std::span<std::uint8_t> buffer) {
    if (Lookup(device, sector, count, buffer)) return true;
    std::array<std::uint8_t, kCacheLineCount> priorities{};
    for (std::size_t i = 0; i < priorities.size(); ++i) priorities[i] = lines_[i].header.Priority;
    Slot& victim = lines_[static_cast<std::size_t>(VictimLine(priorities))];
    std::uint64_t n = device.ReadAhead;
    if (std::uint64_t(sector) + n > device.TotalSectors) n = device.TotalSectors - sector;
    // A line never holds more than its 2 MiB, whatever ReadAhead says.
    n = std::min<std::uint64_t>({n, kCacheLineBytes / device.BytesPerSector, 0xFFFF});
    const bool failedBefore = failedFill_.Owner == &device && sector >= failedFill_.FirstSector &&
                              sector <= failedFill_.LastSector;
    if (n > 0 && !failedBefore) {
        if (!victim.data) victim.data = std::make_unique_for_overwrite<std::uint8_t[]>(kCacheLineBytes);
        const std::span<std::uint8_t> data(victim.data.get(), static_cast<std::size_t>(n) * device.BytesPerSector);
        if (device.ReadDirect(sector, static_cast<std::uint16_t>(n), showErrors, data)) {
            victim.header = {&device, kTopPriority, sector, static_cast<std::uint32_t>(sector + n - 1)};
            if (Lookup(device, sector, count, buffer)) return true;
        } else {
            // The failed fill may have overwritten part of the line: it no longer holds
            // what its header says.
            victim.header = {};
            failedFill_ = {&device, 0, sector, static_cast<std::uint32_t>(sector + n - 1)};
        }
    }
    return device.ReadDirect(sector, count, showErrors, buffer);
}

void TReadCache::Forget(const TDevice* device) {
    for (auto& line : lines_)
        if (line.header.Owner == device) line.header = {};
    if (failedFill_.Owner == device) failedFill_ = {};
}

void TReadCache::Reset() {
    for (auto& line : lines_) line.header = {};
    failedFill_ = {};
}

TCacheLine TReadCache::Line(int index) const {
    if (index < 0 || index >= kCacheLineCount) return {};
    return lines_[static_cast<std::size_t>(index)].header;
}

std::shared_ptr<TReadCache> ReadCacheOf(EngineContext& engine) {
    if (!engine.ReadCache) engine.ReadCache = std::make_shared<TReadCache>();
    return engine.ReadCache;
}

}  // namespace tarvik
