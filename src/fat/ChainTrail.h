// The clusters a chain reader has passed, kept as runs of adjacent clusters: a file in a few
// pieces costs a few entries, and a chain that leads back to a cluster it passed is found at
// the first repeated cluster, however long the loop.
#pragma once

#include <cstdint>
#include <algorithm>
#include <map>

namespace tarvik::fat {

class ChainTrail {
public:
    void clear() { runs_.clear(); }
    bool contains(std::uint32_t cluster) const {
        auto it = runs_.upper_bound(cluster);
        return it != runs_.begin() && std::prev(it)->second >= cluster;
    }
    // Adds one cluster, joining it to the run before and after it.
    void add(std::uint32_t cluster) {
        if (contains(cluster)) return;
        auto next = runs_.upper_bound(cluster);
        const bool joinsNext = next != runs_.end() && next->first == cluster + 1;
        if (next != runs_.begin()) {
            auto before = std::prev(next);
            if (before->second + 1 == cluster) {
                before->second = joinsNext ? next->second : cluster;
                if (joinsNext) runs_.erase(next);
                return;
            }
        }
        const std::uint32_t last = joinsNext ? next->second : cluster;
        if (joinsNext) runs_.erase(next);
        runs_.emplace(cluster, last);
    }
    // Adds the clusters First to Last, joining them to the runs they touch or overlap.
    void addRun(std::uint32_t first, std::uint32_t last) {
        if (last < first) return;
        auto it = runs_.upper_bound(first);
        if (it != runs_.begin() && std::uint64_t(std::prev(it)->second) + 1 >= first) --it;
        while (it != runs_.end() && it->first <= std::uint64_t(last) + 1) {
            first = std::min(first, it->first);
            last = std::max(last, it->second);
            it = runs_.erase(it);
        }
        runs_.emplace(first, last);
    }
    std::size_t runs() const { return runs_.size(); }
    // The highest cluster added; 0 when none was.
    std::uint32_t last() const { return runs_.empty() ? 0 : runs_.rbegin()->second; }

private:
    std::map<std::uint32_t, std::uint32_t> runs_;  // first cluster -> last cluster of a run
};

}  // namespace tarvik::fat
