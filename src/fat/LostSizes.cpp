// Lost file sizes: a reader over the run of free clusters that starts at a lost file's first
// cluster, found cluster by cluster as the format's walk reaches it.
#include "fat/LostSizes.h"

#include "fat/ContentSize.h"
#include "fat/FatDrive.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarvik {

namespace {

// Sizes are 32-bit: a run is read up to 4 GiB - 1 at most.
constexpr std::uint64_t kLargestSize = 0xFFFFFFFFu;

class FreeRun : public fat::ContentBytes {
public:
    FreeRun(TFATdrive& drive, std::uint32_t first, const std::function<bool(std::uint32_t)>& free,
            const std::function<bool()>& stopped)
        : drive_(drive), first_(first), free_(free), stopped_(stopped), cluster_(drive.Layout.BytesPerCluster) {}

    std::size_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) override {
        std::size_t done = 0;
        while (done < Out.size()) {
            const std::uint64_t at = Offset + done;
            if (at >= kLargestSize || cluster_.empty()) break;
            const std::uint64_t index = at / cluster_.size();
            if (!load(index)) break;
            const std::size_t within = at % cluster_.size();
            const std::size_t n = std::min(Out.size() - done, cluster_.size() - within);
            std::memcpy(Out.data() + done, cluster_.data() + within, n);
            done += n;
        }
        return done;
    }
    bool Stopped() override { return stopped_ && stopped_(); }

    // How many clusters from the first one are free and start no other file, up to count.
    std::uint64_t FreeClusters(std::uint64_t count, const std::function<bool(std::uint32_t)>& startsAnother) {
        std::uint64_t n = 0;
        while (n < count && belongs(n) && (n == 0 || !startsAnother(static_cast<std::uint32_t>(first_ + n)))) ++n;
        return n;
    }

private:
    bool belongs(std::uint64_t index) {
        while (known_ <= index) {
            const std::uint64_t c = std::uint64_t(first_) + known_;
            if (!drive_.Layout.ValidCluster(c) || (known_ > 0 && !free_(static_cast<std::uint32_t>(c)))) return false;
            ++known_;
        }
        return true;
    }
    bool load(std::uint64_t index) {
        if (loaded_ && loadedIndex_ == index) return true;
        if (!belongs(index)) return false;
        const auto c = static_cast<std::uint32_t>(first_ + index);
        if (!drive_.ReadSectors(drive_.ClusterToSector(c), drive_.Layout.SectorsPerCluster, true, cluster_))
            return false;
        loaded_ = true;
        loadedIndex_ = index;
        return true;
    }

    TFATdrive& drive_;
    std::uint32_t first_;
    const std::function<bool(std::uint32_t)>& free_;
    const std::function<bool()>& stopped_;
    std::vector<std::uint8_t> cluster_;
    std::uint64_t known_ = 0;  // clusters from the first one known to belong to the run
    bool loaded_ = false;
    std::uint64_t loadedIndex_ = 0;
};

}  // namespace

LostSize EstimateLostFileSize(TFATdrive& Drive, std::uint32_t FirstCluster, const std::string& Extension,
                              std::uint32_t DefaultSize, const std::function<bool(std::uint32_t)>& Free,
                              const std::function<bool(std::uint32_t)>& StartsAnother,
                              const std::function<bool()>& Stopped) {
    FreeRun run(Drive, FirstCluster, Free, Stopped);
    if (fat::HasContentSize(Extension))
        if (const auto size = fat::SizeFromContent(Extension, run); size && *size > 0 && *size <= kLargestSize)
            return {static_cast<std::uint32_t>(*size), true};
    const std::uint64_t perCluster = std::max<std::uint32_t>(1, Drive.Layout.BytesPerCluster);
    const std::uint64_t wanted = (std::uint64_t(DefaultSize) + perCluster - 1) / perCluster;
    const std::uint64_t room = run.FreeClusters(wanted, StartsAnother) * perCluster;
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(DefaultSize, room)), false};
}

}  // namespace tarvik
