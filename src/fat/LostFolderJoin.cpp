#include "fat/LostFolderJoin.h"

#include "fat/DirEntry.h"
#include "util/ByteView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace tarvik::fat {

namespace {

// Candidates looked at for one later cluster beside those the hard evidence names: the
// folder ends nearest in time and in place. Keeps a disk of many folders from costing the
// square of their number.
constexpr std::size_t kNearest = 24;
// Creation stamps this much apart still count as one moment (FAT keeps 2 s and 10 ms parts).
constexpr double kSameMoment = 200;

std::optional<std::uint64_t> creationStamp(EntryBytes e) {
    const ByteView v(e);
    const std::uint16_t date = v.u16or0(16), time = v.u16or0(14);
    const unsigned month = (date >> 5) & 0x0F, day = date & 0x1F;
    if (date == 0 || month == 0 || month > 12 || day == 0) return std::nullopt;
    const std::uint64_t days = (std::uint64_t(date >> 9) * 12 + month - 1) * 31 + day - 1;
    const std::uint64_t seconds = std::uint64_t(time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    return (days * 86400 + seconds) * 100 + std::min<std::uint8_t>(e[13], 199);
}

struct Candidate {
    double cost = 0;
    std::size_t later = 0, index = 0;
    bool afterLater = false;
};

bool shareLiveName(const FolderClusterFacts& a, const FolderClusterFacts& b) {
    auto i = a.LiveNames.begin();
    auto j = b.LiveNames.begin();
    while (i != a.LiveNames.end() && j != b.LiveNames.end()) {
        if (*i == *j) return true;
        if (*i < *j) ++i; else ++j;
    }
    return false;
}

bool continuesLiveLongName(const FolderClusterFacts& before, const FolderClusterFacts& later) {
    const EntryBytes first(later.FirstEntry);
    return before.Tail.OpenLongName && before.Tail.OpenLongName->Ordinal > 0 && IsLongNamePiece(first) &&
           !IsDeletedEntry(first) && (first[0] & kLongNameFirst) == 0;
}

// Lower is likelier. Hard evidence first; then how far apart in time, then in place.
std::optional<double> joinCost(const FolderClusterFacts& before, std::optional<std::uint32_t> folder,
                               const FolderClusterFacts& later) {
    if (before.Tail.Ended || before.Cluster == later.Cluster) return std::nullopt;
    if (FitsFolder(later.FirstEntry, before.Tail, UINT32_MAX, UINT32_MAX, false) == ContinuationFit::BrokenLongName)
        return std::nullopt;
    if (shareLiveName(before, later)) return std::nullopt;
    const bool named = later.Parent && folder && *later.Parent == *folder;
    if (later.Parent && folder && !named) return std::nullopt;
    if (later.Parent && before.Parent && *later.Parent != *before.Parent) return std::nullopt;
    double cost = named || continuesLiveLongName(before, later) ? 0 : 1000;
    if (before.NewestCreated && later.FirstCreated) {
        const double d = double(*later.FirstCreated) - double(*before.NewestCreated);
        cost += d >= -kSameMoment ? 2 * std::log2(1 + std::max(d, 0.0) / kSameMoment) : 60 + std::log2(1 - d);
    } else {
        cost += 30;
    }
    const double gap = double(later.Cluster) - double(before.NewestDataEnd);
    cost += before.NewestDataEnd == 0 ? 20 : gap > 0 ? std::log2(gap) : 33 + std::log2(1 - gap);
    return cost;
}

}  // namespace

FolderClusterFacts DescribeFolderCluster(std::uint32_t Cluster, std::span<const std::uint8_t> Bytes,
                                         std::uint32_t BytesPerCluster) {
    FolderClusterFacts facts;
    facts.Cluster = Cluster;
    facts.Tail = TailAfter(Bytes, {});
    if (Bytes.size() >= kDirEntryBytes) std::copy_n(Bytes.begin(), kDirEntryBytes, facts.FirstEntry.begin());
    for (std::size_t at = 0; at + kDirEntryBytes <= Bytes.size(); at += kDirEntryBytes) {
        const EntryBytes e = Bytes.subspan(at).first<kDirEntryBytes>();
        if (IsEndOfFolder(e)) break;
        if (IsLongNamePiece(e)) continue;
        if (!IsDeletedEntry(e)) {
            std::array<std::uint8_t, 11> name{};
            std::copy_n(e.begin(), 11, name.begin());
            facts.LiveNames.push_back(name);
        }
        const auto created = creationStamp(e);
        if (!created) continue;
        if (!facts.FirstCreated) facts.FirstCreated = created;
        if (facts.NewestCreated && *created < *facts.NewestCreated) continue;
        facts.NewestCreated = created;
        const DirEntryFields f = DecodeDirEntry(e);
        if (f.FirstCluster < 2) continue;
        const std::uint64_t clusters =
            BytesPerCluster == 0 || (f.Attributes & kAttrFolder) ? 1 : std::max<std::uint64_t>(1, (std::uint64_t(f.Size) + BytesPerCluster - 1) / BytesPerCluster);
        facts.NewestDataEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.FirstCluster + clusters - 1, UINT32_MAX));
    }
    std::sort(facts.LiveNames.begin(), facts.LiveNames.end());
    return facts;
}

std::vector<LaterClusterJoin> JoinLaterClusters(const std::vector<FolderEnd>& Folders,
                                                const std::vector<FolderClusterFacts>& Later) {
    // Every end that a later cluster could follow: the folders', then the later clusters'.
    struct End {
        const FolderClusterFacts* facts;
        std::optional<std::uint32_t> folder;
        std::size_t index;
        bool later;
    };
    std::vector<End> ends;
    for (std::size_t i = 0; i < Folders.size(); ++i)
        if (!Folders[i].Last.Tail.Ended) ends.push_back({&Folders[i].Last, Folders[i].Folder, i, false});
    for (std::size_t i = 0; i < Later.size(); ++i)
        if (!Later[i].Tail.Ended) ends.push_back({&Later[i], std::nullopt, i, true});

    std::vector<std::size_t> byPlace(ends.size()), byTime;
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::sort(byPlace.begin(), byPlace.end(),
              [&](std::size_t a, std::size_t b) { return ends[a].facts->NewestDataEnd < ends[b].facts->NewestDataEnd; });
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (ends[i].facts->NewestCreated) byTime.push_back(i);
    std::sort(byTime.begin(), byTime.end(),
              [&](std::size_t a, std::size_t b) { return *ends[a].facts->NewestCreated < *ends[b].facts->NewestCreated; });
    std::multimap<std::uint32_t, std::size_t> byFolder;
    std::multimap<std::uint8_t, std::size_t> byOpenName;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (ends[i].folder) byFolder.emplace(*ends[i].folder, i);
        if (ends[i].facts->Tail.OpenLongName) byOpenName.emplace(ends[i].facts->Tail.OpenLongName->Checksum, i);
    }

    std::vector<Candidate> candidates;
    std::vector<std::size_t> seen;
    const auto nearest = [&](const std::vector<std::size_t>& order, auto key, std::uint64_t at) {
        const auto split = std::lower_bound(order.begin(), order.end(), at,
                                            [&](std::size_t e, std::uint64_t v) { return key(e) < v; });
        const auto from = split - std::min<std::ptrdiff_t>(kNearest, split - order.begin());
        const auto to = split + std::min<std::ptrdiff_t>(kNearest / 4, order.end() - split);
        seen.insert(seen.end(), from, to);
    };
    for (std::size_t o = 0; o < Later.size(); ++o) {
        const FolderClusterFacts& later = Later[o];
        seen.clear();
        nearest(byPlace, [&](std::size_t e) { return std::uint64_t(ends[e].facts->NewestDataEnd); }, later.Cluster);
        if (later.FirstCreated)
            nearest(byTime, [&](std::size_t e) { return *ends[e].facts->NewestCreated; }, *later.FirstCreated);
        if (later.Parent)
            for (auto [it, end] = byFolder.equal_range(*later.Parent); it != end; ++it) seen.push_back(it->second);
        if (IsLongNamePiece(EntryBytes(later.FirstEntry)))
            for (auto [it, end] = byOpenName.equal_range(LongNameChecksum(EntryBytes(later.FirstEntry))); it != end; ++it)
                seen.push_back(it->second);
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (const std::size_t e : seen)
            if (const auto cost = joinCost(*ends[e].facts, ends[e].folder, later))
                candidates.push_back({*cost, o, ends[e].index, ends[e].later});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });

    // Greedy, likeliest first. A later cluster's chain leads back to its head; the head's
    // folder (when a folder end heads it) must agree with what its ".." entries say.
    std::vector<bool> placed(Later.size(), false), folderTaken(Folders.size(), false), laterTaken(Later.size(), false);
    std::vector<std::optional<std::size_t>> before(Later.size());
    const auto headOf = [&](std::size_t o) {
        std::size_t steps = 0;
        while (before[o] && steps++ <= Later.size()) o = *before[o];
        return o;
    };
    std::vector<LaterClusterJoin> joins;
    for (const Candidate& c : candidates) {
        if (placed[c.later] || (c.afterLater ? laterTaken[c.index] : folderTaken[c.index])) continue;
        if (c.afterLater) {
            if (headOf(c.index) == c.later) continue;  // round a loop
            const std::size_t head = headOf(c.index);
            if (Later[c.later].Parent && Later[head].Parent && *Later[head].Parent != *Later[c.later].Parent) continue;
            before[c.later] = c.index;
            laterTaken[c.index] = true;
        } else {
            folderTaken[c.index] = true;
        }
        placed[c.later] = true;
        joins.push_back({c.later, c.index, c.afterLater});
    }
    return joins;
}

}  // namespace tarvik::fat
