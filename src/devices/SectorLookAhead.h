// The lost-drive search's look-ahead: worker threads read 64 KiB windows of the device ahead of
// the search, several at once, and have the analyser judge each sector's bytes there. The
// search itself still takes the sectors one after the other and changes its state only on its
// own thread, in sector order; it merely finds the expensive byte tests done. Workers run only
// where the device's source takes reads from several threads; a window that cannot be read
// ahead is left to the search, which reads its sectors as before (and asks about a failure).
#pragma once

#include "devices/LostDriveSearch.h"
#include "util/WindowWorkers.h"

#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace tarvik {

class TDevice;

class SectorLookAhead {
public:
    // Sectors First..Last of Device, judged by Analyser's JudgeSector. The device must keep its
    // source while the object lives.
    SectorLookAhead(const TDevice& Device, std::uint32_t First, std::uint32_t Last, const TLostDriveAnalyser& Analyser);
    // Stops the workers; a window being judged is finished first.
    ~SectorLookAhead();
    SectorLookAhead(const SectorLookAhead&) = delete;
    SectorLookAhead& operator=(const SectorLookAhead&) = delete;

    struct Judged {
        std::span<const std::uint8_t> Bytes;  // the sector, valid until a sector of another window is asked
        const TSectorVerdict* Verdict = nullptr;
    };
    // Sector N, asked in increasing order. False when it was not judged ahead (no workers, its
    // window could not be read, or Wait said to stop waiting): the search reads it itself.
    // While the workers are behind, Wait is called every 50 ms; it answers false to stop.
    bool Of(std::uint32_t N, const std::function<bool()>& Wait, Judged& Out);

private:
    struct Window {
        std::uint64_t Index = UINT64_MAX;  // the window a worker took into this slot
        bool Busy = false;                 // a worker is reading and judging it
        bool Read = false;                 // read and judged; else the search reads it
        std::vector<std::uint8_t> Bytes;
        std::vector<TSectorVerdict> Verdicts;
    };

    void judgeAhead(Window& window, std::uint64_t index);
    std::uint32_t firstOf(std::uint64_t index) const { return first_ + static_cast<std::uint32_t>(index * perWindow_); }
    std::uint32_t countOf(std::uint64_t index) const;

    const TDevice& device_;
    const TLostDriveAnalyser& analyser_;
    const std::uint32_t first_, last_;
    std::size_t sectorBytes_ = 0;
    std::uint32_t perWindow_ = 1;
    std::uint64_t windows_ = 0;
    std::uint64_t held_ = UINT64_MAX;  // the window the search has its sectors from

    WindowWorkers<Window> workers_;  // last: its threads end before the members they use
};

}  // namespace tarvik
