// TFATdrive: the clusters of a deleted folder. Its FAT entries are freed, so only its first
// cluster is known for sure; when that one is full, the folder went on in a cluster taken
// later, which may lie behind clusters of other files and folders. The search looks at the
// free clusters that follow the last one found, takes the first that fits the folder
// (FolderContinuation.h) and is claimed by nothing else, and goes on until a cluster ends
// the folder. It is bounded: at most kContinuationWindow free clusters are read after each
// cluster found, and kContinuationBudget in all for one folder, so random or damaged data
// costs a few hundred sector reads and adds nothing. When that window holds no fit and the
// folder's own files lie further on, one more window is read from the last of them: a folder
// that grew while they were written took its next cluster after them.
//
// Claimed, and so never taken: clusters the first FAT marks in use; clusters another
// deleted folder's search took; the first clusters of the folder's own entries; and the
// clusters the folder's deleted files occupy as "free clusters only" reads them.
#include "fat/FatDrive.h"

#include "fat/DirEntry.h"
#include "fat/FolderContinuation.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <vector>

namespace tarvik {

using namespace fat;

namespace {

// A folder holds at most kMaxFolderEntries entries.
std::uint32_t mostFolderClusters(const FatLayout& layout) {
    const std::uint32_t perCluster = std::max<std::uint32_t>(layout.BytesPerCluster, 1);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kMaxFolderEntries * kDirEntryBytes / perCluster));
}

// A deleted file's data is not searched through: this many clusters at most are claimed for it.
constexpr std::uint32_t kMostClaimedPerFile = 65536;

}  // namespace

bool TFATdrive::ReadClusterQuietly(std::uint32_t Cluster, std::vector<std::uint8_t>& Bytes) {
    Bytes.assign(Layout.BytesPerCluster, 0);
    // Without questions: a cluster that cannot be read is simply not taken.
    return Layout.SectorsPerCluster > 0 &&
           ReadSectors(ClusterToSector(Cluster), Layout.SectorsPerCluster, false, Bytes);
}

void TFATdrive::claimEntriesOf(std::span<const std::uint8_t> Cluster, fat::ChainTrail& Claimed) {
    for (std::size_t at = 0; at + kDirEntryBytes <= Cluster.size(); at += kDirEntryBytes) {
        const EntryBytes entry = Cluster.subspan(at).first<kDirEntryBytes>();
        if (IsEndOfFolder(entry)) return;
        if (IsLongNamePiece(entry)) continue;
        const DirEntryFields f = DecodeDirEntry(entry);
        if (!Layout.ValidCluster(f.FirstCluster)) continue;
        Claimed.add(f.FirstCluster);
        if ((f.Attributes & (kAttrFolder | kAttrVolumeLabel)) != 0 || Layout.BytesPerCluster == 0) continue;
        // The file's later clusters, as "free clusters only" reads them.
        std::uint32_t left = std::min<std::uint32_t>((f.Size + Layout.BytesPerCluster - 1) / Layout.BytesPerCluster,
                                                     kMostClaimedPerFile);
        std::uint32_t last = f.FirstCluster;
        while (left > 1) {
            const auto next = NextFreeCluster(last);
            if (!next) break;
            last = *next;
            --left;
        }
        Claimed.addRun(f.FirstCluster, last);
    }
}

bool TFATdrive::subfoldersPointBack(std::span<const std::uint8_t> Cluster, std::uint32_t Folder) {
    std::vector<std::uint8_t> start;
    for (std::size_t at = 0; at + kDirEntryBytes <= Cluster.size(); at += kDirEntryBytes) {
        const EntryBytes entry = Cluster.subspan(at).first<kDirEntryBytes>();
        if (IsEndOfFolder(entry)) break;
        if (IsLongNamePiece(entry) || (entry[direntry::kAttributes] & kAttrFolder) == 0) continue;
        const DirEntryFields f = DecodeDirEntry(entry);
        if (!Layout.ValidCluster(f.FirstCluster) || !ReadClusterQuietly(f.FirstCluster, start)) continue;
        std::uint32_t dot = 0;
        if (!Analyser.ParseDotEntries(start, dot)) continue;
        // ".." names the folder above: a subfolder of another folder shows this cluster is not ours.
        const std::uint32_t dotdot = DecodeDirEntry(std::span<const std::uint8_t>(start).subspan<kDirEntryBytes, kDirEntryBytes>()).FirstCluster;
        if (dotdot != Folder) return false;
    }
    return true;
}

const std::vector<std::uint32_t>* TFATdrive::DeletedFolderRoute(std::uint32_t FirstCluster) {
    if (!readable_ || !Layout.ValidCluster(FirstCluster)) return nullptr;
    if (!SearchFolderContinuation) {
        // Through a FAT the folder's freed entry links nowhere: it ends with its first cluster,
        // rather than going on from sector 0 and reading the boot sector and the FAT as its
        // entries. Read consecutively, it goes on like any folder.
        if (!FatMode.FollowsFatCopy()) return nullptr;
        return &(firstClusterOnly_[FirstCluster] = {FirstCluster});
    }
    if (const auto known = folderRoutes_.find(FirstCluster); known != folderRoutes_.end()) return &known->second;
    std::vector<std::uint32_t> route{FirstCluster};
    std::vector<std::uint8_t> bytes;
    ChainTrail claimed;
    claimed.add(FirstCluster);
    if (!ReadClusterQuietly(FirstCluster, bytes)) return &(folderRoutes_[FirstCluster] = route);
    FolderTail tail = TailAfter(bytes, {});
    claimEntriesOf(bytes, claimed);
    std::uint32_t budget = kContinuationBudget;
    const std::uint32_t most = mostFolderClusters(Layout);
    // The first free cluster after Start that fits, of at most kContinuationWindow that nothing
    // claims; Reached is the last one looked at.
    const auto scanFrom = [&](std::uint32_t start, std::uint32_t& reached) -> std::optional<std::uint32_t> {
        std::uint32_t window = kContinuationWindow;
        for (auto c = NextFreeCluster(start); c && window > 0 && budget > 0; c = NextFreeCluster(*c)) {
            reached = *c;
            if (claimed.contains(*c)) continue;
            if (const auto owner = continuationOwners_.find(*c);
                owner != continuationOwners_.end() && owner->second != FirstCluster)
                continue;
            --window;
            --budget;
            if (!ReadClusterQuietly(*c, bytes)) continue;
            if (FitsDeletedFolder(bytes, tail, Layout.DataSectors, Layout.ClusterCount) != ContinuationFit::Fits) continue;
            if (!subfoldersPointBack(bytes, FirstCluster)) continue;
            return *c;
        }
        return std::nullopt;
    };
    while (!tail.Ended && route.size() < most && budget > 0) {
        std::uint32_t reached = route.back();
        std::optional<std::uint32_t> found = scanFrom(route.back(), reached);
        // Nothing in the window: the folder may have grown while its files were being written,
        // its next cluster taken after the last of them, beyond more free clusters (of files
        // deleted elsewhere) than the window reads. One more window from there.
        if (!found && claimed.last() > reached) found = scanFrom(claimed.last(), reached);
        if (!found) break;
        route.push_back(*found);
        claimed.add(*found);
        continuationOwners_[*found] = FirstCluster;
        tail = TailAfter(bytes, tail);
        claimEntriesOf(bytes, claimed);
    }
    if (route.size() > 1)
        Context().Log(PlaceText(ClusterToSector(FirstCluster), 0) + "Deleted folder at cluster " +
                          std::to_string(FirstCluster) + " goes on in " + std::to_string(route.size() - 1) +
                          " more cluster(s) found among the free ones",
                      3);
    return &(folderRoutes_[FirstCluster] = std::move(route));
}

}  // namespace tarvik
