// The lost-data search without a FAT to follow: the clusters that hold folder entries but
// open no folder are later clusters of folders that grew. After the cluster pass they are
// joined to the folders they continue (LostFolderJoin.h), round by round, since the folders
// listed in a joined cluster are walked and may have grown too; the rest make folders of
// their own in the Lost folder, like any folder whose parent is gone.
#include "fat/LostDataSearch.h"

#include "fat/DirEntry.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"

#include <algorithm>
#include <map>

namespace tarvik {

using namespace fat;

namespace {

bool everyEntryDeleted(const std::vector<const FolderClusterFacts*>& chain) {
    return std::all_of(chain.begin(), chain.end(), [](const FolderClusterFacts* f) { return f->LiveNames.empty(); });
}

}  // namespace

std::optional<std::uint32_t> LostDataSearch::parentNamedBy(std::span<const std::uint8_t> cluster) {
    std::optional<std::uint32_t> parent;
    std::vector<std::uint8_t> start;
    for (std::size_t at = 0; at + kDirEntryBytes <= cluster.size(); at += kDirEntryBytes) {
        const EntryBytes entry = cluster.subspan(at).first<kDirEntryBytes>();
        if (IsEndOfFolder(entry)) break;
        if (IsDeletedEntry(entry) || IsLongNamePiece(entry) || (entry[direntry::kAttributes] & kAttrFolder) == 0) continue;
        const std::uint32_t sub = DecodeDirEntry(entry).FirstCluster;
        std::uint32_t dot = 0;
        if (!drive_.Layout.ValidCluster(sub) || !drive_.ReadClusterQuietly(sub, start) ||
            !drive_.Analyser.ParseDotEntries(start, dot) || dot != sub)
            continue;
        // ".." holds 0 for the root, which on FAT32 is a cluster like any folder.
        std::uint32_t above = DecodeDirEntry(std::span<const std::uint8_t>(start).subspan<kDirEntryBytes, kDirEntryBytes>()).FirstCluster;
        if (above == 0) {
            if (drive_.Layout.FatType != ftFat32) continue;
            above = drive_.Layout.RootCluster;
        }
        if (parent && *parent != above) return std::nullopt;  // subfolders that disagree say nothing
        parent = above;
    }
    return parent;
}

std::vector<FolderClusterFacts> LostDataSearch::describeLeftovers() {
    std::vector<FolderClusterFacts> facts;
    std::vector<std::uint8_t> bytes;
    facts.reserve(leftovers_.size());
    for (const std::uint32_t c : leftovers_) {
        if (!drive_.ReadClusterQuietly(c, bytes)) bytes.assign(drive_.Layout.BytesPerCluster, 0);
        facts.push_back(DescribeFolderCluster(c, bytes, drive_.Layout.BytesPerCluster));
        facts.back().Parent = parentNamedBy(bytes);
    }
    return facts;
}

void LostDataSearch::walkLaterCluster(std::uint32_t cluster) {
    const std::vector<std::uint32_t> alone{cluster};
    TDirCursor cursor;
    cursor.Cluster = cluster;
    cursor.Route = &alone;
    if (inRange(cluster)) mark(cluster);
    markEntries(cursor, 0);
}

std::map<std::uint32_t, std::vector<std::uint32_t>> LostDataSearch::lostFoldersByParent() {
    // The lost folders found by "." and "..": no walk reached them, so the folder their ".."
    // names has not listed them so far.
    std::map<std::uint32_t, std::vector<std::uint32_t>> byParent;
    std::vector<std::uint8_t> start;
    for (const auto& item : *lost_.Children) {
        const auto* folder = FatFolderOf(item.get());
        std::uint32_t dot = 0;
        if (!folder || folder->FirstCluster == 0 || folder->LostRoot ||
            !drive_.ReadClusterQuietly(folder->FirstCluster, start) || !drive_.Analyser.ParseDotEntries(start, dot))
            continue;
        std::uint32_t above = DecodeDirEntry(std::span<const std::uint8_t>(start).subspan<kDirEntryBytes, kDirEntryBytes>()).FirstCluster;
        if (above == 0 && drive_.Layout.FatType == ftFat32) above = drive_.Layout.RootCluster;
        if (above != 0) byParent[above].push_back(folder->FirstCluster);
    }
    return byParent;
}

bool LostDataSearch::joinRound(std::vector<FolderClusterFacts>& facts) {
    std::vector<FolderEnd> ends;
    std::vector<std::uint8_t> bytes;
    auto byParent = lostFoldersByParent();
    for (const std::uint32_t folder : walkedFolders_) {
        const auto* route = drive_.FoundFolderRoute(folder);
        if (!route || route->empty() || !drive_.ReadClusterQuietly(route->back(), bytes)) continue;
        ends.push_back({folder, DescribeFolderCluster(route->back(), bytes, drive_.Layout.BytesPerCluster),
                        std::move(byParent[folder])});
    }
    const std::vector<LaterClusterJoin> joins = JoinLaterClusters(ends, facts);
    std::vector<std::optional<std::size_t>> after(leftovers_.size());
    for (const auto& j : joins)
        if (j.AfterLater) after[j.Index] = j.Later;
    std::vector<bool> placed(leftovers_.size(), false);
    std::vector<std::uint32_t> walk;
    for (const auto& j : joins) {
        if (j.AfterLater) continue;
        std::vector<std::uint32_t> route = *drive_.FoundFolderRoute(ends[j.Index].Folder);
        for (std::optional<std::size_t> k = j.Later; k && !placed[*k]; k = after[*k]) {
            placed[*k] = true;
            route.push_back(leftovers_[*k]);
            walk.push_back(leftovers_[*k]);
        }
        drive_.SetFoundFolderRoute(ends[j.Index].Folder, std::move(route));
    }
    if (walk.empty()) return false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < leftovers_.size(); ++i) {
        if (placed[i]) continue;
        leftovers_[kept] = leftovers_[i];
        facts[kept++] = std::move(facts[i]);
    }
    leftovers_.resize(kept);
    facts.resize(kept);
    // The folders these clusters list are walked now, and their own later clusters joined next.
    for (const std::uint32_t c : walk) walkLaterCluster(c);
    return true;
}

void LostDataSearch::foldersOfLeftovers(const std::vector<FolderClusterFacts>& facts) {
    const std::vector<LaterClusterJoin> joins = JoinLaterClusters({}, facts);
    std::vector<std::optional<std::size_t>> after(leftovers_.size());
    std::vector<bool> follows(leftovers_.size(), false);
    for (const auto& j : joins) {
        after[j.Index] = j.Later;
        follows[j.Later] = true;
    }
    for (std::size_t head = 0; head < leftovers_.size() && !progress_.Cancelled(); ++head) {
        if (follows[head]) continue;
        std::vector<std::uint32_t> route;
        std::vector<const FolderClusterFacts*> chain;
        for (std::optional<std::size_t> k = head; k && chain.size() <= leftovers_.size(); k = after[*k]) {
            route.push_back(leftovers_[*k]);
            chain.push_back(&facts[*k]);
        }
        // Entries of a deleted folder alone make no lost folder, as an emptied folder makes none.
        if (everyEntryDeleted(chain)) continue;
        const std::uint32_t first = route.front();
        // A walk of another leftover's folders may have reached it already.
        if (drive_.FoundFolderRoute(first)) continue;
        drive_.SetFoundFolderRoute(first, std::move(route));
        walkedFolders_.push_back(first);
        addFolder("cluster " + std::to_string(first), first, 0, false);
        walkFound(first, 0);
    }
}

void LostDataSearch::joinLaterClusters() {
    if (leftovers_.empty()) return;
    const std::size_t found = leftovers_.size();
    std::vector<FolderClusterFacts> facts = describeLeftovers();
    while (!progress_.Cancelled() && !leftovers_.empty() && joinRound(facts)) {
        if (progress_.RefreshDue()) pump();
    }
    drive_.Context().Log("Find lost data: " + std::to_string(found - leftovers_.size()) + " of " + std::to_string(found) +
            " later folder clusters joined to the folders they continue",
        1);
    if (!progress_.Cancelled() && !leftovers_.empty()) foldersOfLeftovers(facts);
}

}  // namespace tarvik
