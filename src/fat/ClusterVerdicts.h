// The lost-data search's tests on a cluster's own bytes, and the look-ahead that runs them
// on worker threads. The cluster pass walks the volume's clusters in order and keeps every
// decision that reads through the drive (an empty folder, the walk of a found folder) on its
// own thread; what a cluster's bytes alone say depends on nothing else, so workers read and
// judge 1 MiB windows ahead of it, several at once, where the device's source takes reads
// from several threads. Over a warm image the pass is then bound by how fast all the
// processors copy and scan memory, not by one of them.
#pragma once

#include "fat/ClusterBits.h"
#include "fat/FileType.h"
#include "util/WindowWorkers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

class TFATAnalyser;
class TFATdrive;

namespace fat {

// What a cluster's bytes say.
struct ClusterVerdict {
    bool Dots = false;         // "." and ".." open it (ParseDotEntries)
    bool RootEntries = false;  // its first sector holds plausible entries, the cluster one volume label
    bool LaterFolder = false;  // it holds folder entries but opens no folder: a later cluster of one
    std::optional<FileTypeHit> File;  // the known type of the file it starts (DetectFileStart)
};

// The verdict on one cluster's bytes; the file test only when FindFiles.
ClusterVerdict JudgeClusterBytes(const TFATAnalyser& Analyser, std::span<const std::uint8_t> Bytes,
                                 std::uint32_t DataSectors,
                                 std::uint32_t ClusterCount, bool FindFiles);

class ClusterVerdicts {
public:
    // Clusters First..Last of Drive, those set in Skip left out. Skip is copied: the pass may
    // mark further clusters while the workers run. The drive's device must not change its
    // source while the object lives.
    ClusterVerdicts(TFATdrive& Drive, std::uint32_t First, std::uint32_t Last, const ClusterBits& Skip,
                    bool FindFiles);
    // Stops the workers; a window being judged is finished first (at most 1 MiB of bytes).
    ~ClusterVerdicts();
    ClusterVerdicts(const ClusterVerdicts&) = delete;
    ClusterVerdicts& operator=(const ClusterVerdicts&) = delete;

    // The verdict on cluster N, asked in increasing order; null when its window could be
    // neither shown in place nor read (the tests then read through the drive), or when Wait
    // said to stop waiting. While the workers are behind, Wait is called every 50 ms; it
    // answers false to stop.
    const ClusterVerdict* Of(std::uint32_t N, const std::function<bool()>& Wait);

private:
    struct Window {
        std::uint64_t Index = UINT64_MAX;  // the window a worker took into this slot
        bool Busy = false;  // the worker is judging it
        bool Read = false;  // judged on its bytes; else the pass reads it, and then the drive tests
        std::vector<ClusterVerdict> Verdicts;
    };

    void judgeAhead(Window& window, std::uint64_t index, std::vector<std::uint8_t>& buffer);
    void readHere(Window& window, std::uint64_t index);
    void judge(Window& window, std::uint64_t index, std::span<const std::uint8_t> bytes);
    bool allSkipped(std::uint64_t index) const;
    std::uint32_t firstOf(std::uint64_t index) const { return first_ + static_cast<std::uint32_t>(index * perWindow_); }
    std::uint32_t countOf(std::uint64_t index) const;
    std::uint16_t sectorsOf(std::uint64_t index) const;

    TFATdrive& drive_;
    const std::uint32_t first_, last_;
    const ClusterBits skip_;
    const bool findFiles_;
    std::uint32_t perWindow_ = 1;
    std::uint64_t windows_ = 0;
    std::vector<std::uint8_t> buffer_;  // the pass's own reads
    std::uint64_t held_ = UINT64_MAX;   // the window the pass has its verdicts of

    WindowWorkers<Window> workers_;  // last: its threads end before the members they use
};

}  // namespace fat
}  // namespace tarvik
