#include "fat/LostFolderJoin.h"

#include "fat/DirEntry.h"
#include "util/ByteView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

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
    const std::uint16_t date = v.u16or0(direntry::kCreateDate), time = v.u16or0(direntry::kCreateTime);
    const unsigned month = (date >> 5) & 0x0F, day = date & 0x1F;
    if (date == 0 || month == 0 || month > 12 || day == 0) return std::nullopt;
    const std::uint64_t days = (std::uint64_t(date >> 9) * 12 + month - 1) * 31 + day - 1;
    const std::uint64_t seconds = std::uint64_t(time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2;
    return (days * 86400 + seconds) * 100 + std::min<std::uint8_t>(e[direntry::kCreateTenths], 199);
}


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

bool listsAll(const std::vector<std::uint32_t>& listed, const std::vector<std::uint32_t>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(),
                       [&](std::uint32_t c) { return std::binary_search(listed.begin(), listed.end(), c); });
}

// How likely a join is, compared field by field: hard evidence first; then how long before
// the later cluster's first entry the cluster before took an entry (a folder grows while
// entries are being added: those that filled its last cluster and the first of the new one
// are written in one go), in steps that tell one moment from another; then, of two later
// clusters that fit equally well, the older first (a folder takes its clusters in turn); then
// how far the later cluster lies after the data of the last entry before it.
struct JoinRank {
    int evidence = 0;
    int moment = 0;
    std::uint64_t laterFirst = 0;
    double place = 0;
    bool operator<(const JoinRank& o) const {
        return std::tie(evidence, moment, laterFirst, place) < std::tie(o.evidence, o.moment, o.laterFirst, o.place);
    }
};

// Steps of time apart: 0 within the same moment, then one per doubling.
int momentsApart(const std::vector<std::uint64_t>& before, std::optional<std::uint64_t> later) {
    if (before.empty() || !later) return 30;  // not known: behind any time that is
    const auto after = std::upper_bound(before.begin(), before.end(), *later + std::uint64_t(kSameMoment));
    if (after == before.begin()) return 40;  // every entry before it was written after it
    const double d = std::max(0.0, double(*later) - double(*std::prev(after)));
    return static_cast<int>(std::log2(1 + d / kSameMoment));
}

struct Candidate {
    JoinRank rank;
    std::size_t later = 0, index = 0;
    bool afterLater = false;
};

std::optional<JoinRank> joinRank(const FolderClusterFacts& before, std::optional<std::uint32_t> folder,
                                 const std::vector<std::uint32_t>* unlisted, const FolderClusterFacts& later) {
    if (before.Tail.Ended || before.Cluster == later.Cluster) return std::nullopt;
    // Would it be the folder's last cluster, it must list the subfolders that name the folder.
    if (unlisted && later.Tail.Ended && !listsAll(later.Subfolders, *unlisted)) return std::nullopt;
    if (FitsFolder(later.FirstEntry, before.Tail, UINT32_MAX, UINT32_MAX, false) == ContinuationFit::BrokenLongName)
        return std::nullopt;
    if (shareLiveName(before, later)) return std::nullopt;
    const bool named = later.Parent && folder && *later.Parent == *folder;
    if (later.Parent && folder && !named) return std::nullopt;
    if (later.Parent && before.Parent && *later.Parent != *before.Parent) return std::nullopt;
    JoinRank rank;
    rank.evidence = named || continuesLiveLongName(before, later) ? 0 : 1;
    rank.moment = momentsApart(before.Created, later.FirstCreated);
    rank.laterFirst = later.FirstCreated.value_or(UINT64_MAX);
    const double gap = double(later.Cluster) - double(before.LastDataEnd);
    rank.place = before.LastDataEnd == 0 ? 20 : gap > 0 ? std::log2(gap) : 33 + std::log2(1 - gap);
    return rank;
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
            if ((e[direntry::kAttributes] & kAttrFolder) != 0 && e[0] != '.') facts.Subfolders.push_back(DecodeDirEntry(e).FirstCluster);
        }
        const auto created = creationStamp(e);
        if (!created) continue;
        if (!facts.FirstCreated) facts.FirstCreated = created;
        facts.Created.push_back(*created);
        const DirEntryFields f = DecodeDirEntry(e);
        facts.LastDataEnd = 0;
        if (f.FirstCluster < 2) continue;
        const std::uint64_t clusters =
            BytesPerCluster == 0 || (f.Attributes & kAttrFolder) ? 1 : std::max<std::uint64_t>(1, (std::uint64_t(f.Size) + BytesPerCluster - 1) / BytesPerCluster);
        facts.LastDataEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.FirstCluster + clusters - 1, UINT32_MAX));
    }
    std::sort(facts.LiveNames.begin(), facts.LiveNames.end());
    std::sort(facts.Subfolders.begin(), facts.Subfolders.end());
    std::sort(facts.Created.begin(), facts.Created.end());
    return facts;
}

std::vector<LaterClusterJoin> JoinLaterClusters(const std::vector<FolderEnd>& Folders,
                                                const std::vector<FolderClusterFacts>& Later) {
    // Every end that a later cluster could follow: the folders', then the later clusters'.
    struct End {
        const FolderClusterFacts* facts;
        std::optional<std::uint32_t> folder;
        const std::vector<std::uint32_t>* unlisted;
        std::size_t index;
        bool later;
    };
    std::vector<End> ends;
    for (std::size_t i = 0; i < Folders.size(); ++i)
        if (!Folders[i].Last.Tail.Ended)
            ends.push_back({&Folders[i].Last, Folders[i].Folder, &Folders[i].Unlisted, i, false});
    for (std::size_t i = 0; i < Later.size(); ++i)
        if (!Later[i].Tail.Ended) ends.push_back({&Later[i], std::nullopt, nullptr, i, true});

    std::vector<std::size_t> byPlace(ends.size());
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::sort(byPlace.begin(), byPlace.end(),
              [&](std::size_t a, std::size_t b) { return ends[a].facts->LastDataEnd < ends[b].facts->LastDataEnd; });
    // Every moment at which an end took an entry, with the end.
    std::vector<std::pair<std::uint64_t, std::size_t>> byTime;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const auto& created = ends[i].facts->Created;
        for (std::size_t k = 0; k < created.size(); ++k)
            if (k == 0 || created[k] != created[k - 1]) byTime.emplace_back(created[k], i);
    }
    std::sort(byTime.begin(), byTime.end());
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
        // A cluster whose subfolders name its folder belongs to that folder, but not always
        // right after its first cluster: it is put at the end of the folder's chain below.
        if (later.Parent) continue;
        seen.clear();
        nearest(byPlace, [&](std::size_t e) { return std::uint64_t(ends[e].facts->LastDataEnd); }, later.Cluster);
        if (later.FirstCreated) {
            // The ends that took entries at the latest moments up to this cluster's first entry.
            auto at = std::upper_bound(byTime.begin(), byTime.end(),
                                       std::make_pair(*later.FirstCreated + std::uint64_t(kSameMoment), SIZE_MAX));
            for (std::size_t taken = 0; at != byTime.begin() && taken < kNearest; ++taken) seen.push_back((--at)->second);
        }
        if (later.Parent)
            for (auto [it, end] = byFolder.equal_range(*later.Parent); it != end; ++it) seen.push_back(it->second);
        if (IsLongNamePiece(EntryBytes(later.FirstEntry)))
            for (auto [it, end] = byOpenName.equal_range(LongNameChecksum(EntryBytes(later.FirstEntry))); it != end; ++it)
                seen.push_back(it->second);
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (const std::size_t e : seen) {
            if (ends[e].later && ends[e].facts->Parent) continue;
            if (const auto rank = joinRank(*ends[e].facts, ends[e].folder, ends[e].unlisted, later))
                candidates.push_back({*rank, o, ends[e].index, ends[e].later});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });

    // Greedy, likeliest first; no chain may go round in a loop.
    std::vector<bool> placed(Later.size(), false), folderTaken(Folders.size(), false), laterTaken(Later.size(), false);
    std::vector<std::optional<std::size_t>> before(Later.size()), folderNext(Folders.size()), laterNext(Later.size());
    const auto headOf = [&](std::size_t o) {
        std::size_t steps = 0;
        while (before[o] && steps++ <= Later.size()) o = *before[o];
        return o;
    };
    std::vector<LaterClusterJoin> joins;
    const auto join = [&](std::size_t later, std::size_t index, bool afterLater) {
        if (afterLater) {
            before[later] = index;
            laterTaken[index] = true;
            laterNext[index] = later;
        } else {
            folderTaken[index] = true;
            folderNext[index] = later;
        }
        placed[later] = true;
        joins.push_back({later, index, afterLater});
    };
    for (const Candidate& c : candidates) {
        if (placed[c.later] || (c.afterLater ? laterTaken[c.index] : folderTaken[c.index])) continue;
        if (c.afterLater && headOf(c.index) == c.later) continue;  // round a loop
        join(c.later, c.index, c.afterLater);
    }

    // The clusters that name their folder go to the end of its chain, those that end it last.
    std::vector<std::size_t> named;
    for (std::size_t o = 0; o < Later.size(); ++o)
        if (Later[o].Parent) named.push_back(o);
    std::sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) {
        return std::tuple(Later[a].Tail.Ended, Later[a].FirstCreated.value_or(UINT64_MAX), Later[a].Cluster) <
               std::tuple(Later[b].Tail.Ended, Later[b].FirstCreated.value_or(UINT64_MAX), Later[b].Cluster);
    });
    for (const std::size_t o : named) {
        const auto folder = std::find_if(Folders.begin(), Folders.end(),
                                         [&](const FolderEnd& f) { return f.Folder == *Later[o].Parent; });
        if (folder == Folders.end()) continue;
        const std::size_t f = static_cast<std::size_t>(folder - Folders.begin());
        std::optional<std::size_t> last;  // the chain's last later cluster, if any
        for (std::optional<std::size_t> k = folderNext[f]; k; k = laterNext[*k]) last = k;
        const FolderClusterFacts& end = last ? Later[*last] : folder->Last;
        if (!joinRank(end, folder->Folder, &folder->Unlisted, Later[o])) continue;
        join(o, last ? *last : f, last.has_value());
    }
    return joins;
}

}  // namespace tarvik::fat
