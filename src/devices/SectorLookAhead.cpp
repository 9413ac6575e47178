#include "devices/SectorLookAhead.h"

#include "devices/Device.h"

#include <algorithm>
#include <thread>

namespace tarvik {

namespace {

// 64 KiB windows: the kernel copies each read into a buffer that stays in the processor's
// cache, which measured half the processor time of 1 MiB windows.
constexpr std::uint32_t kWindowBytes = 1 << 16;
constexpr unsigned kMostWorkers = 4;
constexpr unsigned kSlotsPerWorker = 8;
constexpr std::size_t kSmallestSector = 512;

}  // namespace

SectorLookAhead::SectorLookAhead(const TDevice& Device, std::uint32_t First, std::uint32_t Last,
                                 const TLostDriveAnalyser& Analyser)
    : device_(Device), analyser_(Analyser), first_(First), last_(Last) {
    sectorBytes_ = Device.BytesPerSector;
    // The tests look at 512 bytes at least; the search pads a smaller sector itself.
    if (sectorBytes_ < kSmallestSector || First > Last || !Device.ReadsFromAnyThread()) return;
    perWindow_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kWindowBytes / sectorBytes_, 1, UINT16_MAX));
    windows_ = (std::uint64_t(Last) - First) / perWindow_ + 1;
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
    workers_.Start(windows_, workers * kSlotsPerWorker, workers,
                   [this](Window& window, std::uint64_t index, std::vector<std::uint8_t>&) { judgeAhead(window, index); });
}

SectorLookAhead::~SectorLookAhead() { workers_.Stop(); }

std::uint32_t SectorLookAhead::countOf(std::uint64_t index) const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(perWindow_, std::uint64_t(last_) - firstOf(index) + 1));
}

void SectorLookAhead::judgeAhead(Window& window, std::uint64_t index) {
    window.Read = false;
    const std::uint32_t count = countOf(index);
    window.Bytes.resize(std::size_t(count) * sectorBytes_);
    // A window that fails is read by the search, sector by sector, which says what failed.
    if (!device_.ReadStraight(firstOf(index), static_cast<std::uint16_t>(count), window.Bytes)) return;
    window.Verdicts.resize(count);
    const std::span<const std::uint8_t> bytes(window.Bytes);
    for (std::uint32_t i = 0; i < count; ++i)
        window.Verdicts[i] = analyser_.JudgeSector(bytes.subspan(std::size_t(i) * sectorBytes_, sectorBytes_));
    window.Read = true;
}

bool SectorLookAhead::Of(std::uint32_t N, const std::function<bool()>& Wait, Judged& Out) {
    if (!workers_.Running() || N < first_ || N > last_) return false;
    const std::uint64_t index = (std::uint64_t(N) - first_) / perWindow_;
    if (index != held_) {
        if (!workers_.Await(index, Wait)) return false;
        held_ = index;
    }
    const Window& window = workers_.Slot(index);
    if (!window.Read) return false;
    const std::size_t at = std::size_t(N - firstOf(index));
    Out.Bytes = std::span<const std::uint8_t>(window.Bytes).subspan(at * sectorBytes_, sectorBytes_);
    Out.Verdict = &window.Verdicts[at];
    return true;
}

}  // namespace tarvik
