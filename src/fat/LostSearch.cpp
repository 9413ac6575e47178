// The lost-data search: the walk of the live tree that marks what it accounts for, the pass
// over the sectors of a FAT12/16 root area, the pass over the unmarked clusters, and the
// browser's "Find lost data", which asks for the range first.
#include "fat/LostSearch.h"

#include "fat/LostDataSearch.h"

#include "devices/Device.h"
#include "devices/ReadAheadScope.h"
#include "fat/ChainTrail.h"
#include "fat/ClusterBits.h"
#include "fat/ClusterVerdicts.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/FileType.h"
#include "fat/ContentSize.h"
#include "fat/FolderContinuation.h"
#include "fat/LostSizes.h"
#include "ports/EngineContext.h"
#include "ports/LostDataDialog.h"
#include "ports/Log.h"
#include "ports/Progress.h"
#include "ports/ReadErrorPrompt.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tarvik {

using namespace fat;

namespace {

constexpr std::uint32_t kRefreshMs = 500;
// A chain walk asks for Cancel this often, so that a long chain cannot hold the window.
constexpr std::uint32_t kChainStepsPerPoll = 4096;

bool isDotName(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

void LostDataSearch::pump() { progress_.PumpMessages(); }

void LostDataSearch::addFolder(const std::string& name, std::uint32_t cluster, std::uint32_t sector, bool root) {
    auto folder = std::make_unique<TFATDirectory>();
    folder->Name = name;
    folder->Drive = &drive_;
    folder->Parent = &lost_;
    folder->ItemFlags = kItemLost;
    folder->FirstCluster = cluster;
    folder->FirstSector = sector;
    folder->LostRoot = root;
    lost_.Children->push_back(std::move(folder));
    if (cluster != 0) claimed_.Set(cluster);
}

void LostDataSearch::addFile(std::uint32_t cluster, const std::string& extension) {
    auto file = std::make_unique<TFATFile>();
    file->Name = "cluster " + std::to_string(cluster) + "." + extension;
    file->FirstCluster = cluster;
    file->LostType = extension;
    file->Size = settings_.LostDefaultSize;
    file->Attributes = 0x20;
    file->ItemFlags = kItemLost;
    file->Drive = &drive_;
    file->Parent = &lost_;
    lost_.Children->push_back(std::move(file));
    fileStarts_.Set(cluster);
}

void LostDataSearch::RemoveFoundLost(std::uint32_t Cluster, std::uint32_t Sector) {
    auto& items = *lost_.Children;
    std::erase_if(items, [&](const std::unique_ptr<TItem>& item) {
        if (const auto* folder = FatFolderOf(item.get()))
            return folder->FirstCluster != 0 ? folder->FirstCluster == Cluster
                                             : Sector != 0 && folder->FirstSector == Sector;
        if (const auto* file = FatFileOf(item.get())) return file->FirstCluster == Cluster;
        return false;
    });
}

void LostDataSearch::MarkDirectoryTree(std::uint32_t Cluster, std::uint32_t Sector, bool RemoveFound,
                                       std::uint32_t Depth) {
    if (progress_.Cancelled()) return;
    if (progress_.RefreshDue()) {
        progress_.SetTexts("",
                           Cluster != 0 ? "Scanning cluster " + std::to_string(Cluster) + " (sub-directory)"
                                        : "Scanning sector " + std::to_string(Sector) + " (sub-directory)",
                           "", "", "");
        pump();
    }
    if (Cluster == 0 || inRange(Cluster)) mark(Cluster);
    if (RemoveFound) RemoveFoundLost(Cluster, Sector);
    TDirCursor cursor;
    cursor.Cluster = Cluster;
    cursor.Sector = Sector;
    if (byContent_ && Cluster != 0) {
        // Without a FAT only the clusters the join finds belong to a folder after its first.
        if (!drive_.FoundFolderRoute(Cluster)) {
            drive_.SetFoundFolderRoute(Cluster, {Cluster});
            walkedFolders_.push_back(Cluster);
        }
        cursor.Route = drive_.FoundFolderRoute(Cluster);
    }
    markEntries(cursor, Depth);
    if (Cluster == 0) sectorWalks_.emplace_back(Sector, cursor.Sector);
}

void LostDataSearch::markEntries(TDirCursor& cursor, std::uint32_t Depth) {
    std::uint32_t previous = cursor.Cluster;
    std::string name;
    std::array<std::uint8_t, 32> entry{};
    for (;;) {
        const bool item = drive_.ReadNextItem(cursor, true, name, entry);
        if (cursor.Cluster != 0) {
            if (!inRange(cursor.Cluster)) break;
            if (cursor.Cluster != previous) {
                mark(cursor.Cluster);
                progress_.StepIt();
                previous = cursor.Cluster;
            }
        }
        if (!item) break;
        const DirEntryFields f = DecodeDirEntry(entry);
        if ((f.Attributes & kAttrFolder) != 0 && f.Attributes != kAttrLongName) {
            const std::uint32_t sub = f.FirstCluster;
            if (isDotName(name) || !inRange(sub) || !drive_.Analyser.IsSubdirectoryStart(drive_, sub, 0)) continue;
            if (!map_.Test(sub)) {
                // Deeper than the folder reader goes, the folder stays for the cluster pass.
                if (Depth + 1 >= kMaxFolderDepth) continue;
                MarkDirectoryTree(sub, 0, true, Depth + 1);
                progress_.StepIt();
            } else if (!IsDeletedEntry(entry) && sub != walkTop_) {
                // A folder found before as lost is a live subfolder of this tree, listed in it.
                RemoveFoundLost(sub, 0);
            }
        } else if ((f.Attributes & (kAttrVolumeLabel | kAttrFolder)) == 0) {
            RemoveFoundLost(f.FirstCluster, 0);
            markFileChain(f.FirstCluster);
            if (drive_.FatMode.IsConsecutive()) claimExtent(f.FirstCluster, f.Size);
        }
    }
}

void LostDataSearch::markFileChain(std::uint32_t cluster) {
    if (drive_.FatMode.IsConsecutive()) {
        // Without a FAT only the first cluster is known to belong to the file.
        if (inRange(cluster) && !map_.Test(cluster)) {
            mark(cluster);
            progress_.StepIt();
        }
        return;
    }
    // A chain that comes back to a cluster it passed goes round for ever: it ends there.
    ChainTrail passed;
    const std::uint8_t copy = drive_.FatMode.CopyIndex();
    std::uint32_t steps = 0;
    for (std::uint32_t c = cluster;;) {
        if (inRange(c) && !map_.Test(c)) {
            mark(c);
            progress_.StepIt();
        }
        passed.add(c);
        c = drive_.GetFatEntry(c, copy);
        const TFatEntryClass kind = drive_.Analyser.ClassifyFatEntry(drive_.Layout.FatType, c);
        if (kind == feFree || kind == feEnd || passed.contains(c)) break;
        if (++steps % kChainStepsPerPoll == 0) {
            if (progress_.RefreshDue()) pump();
            if (progress_.Cancelled()) break;
        }
    }
}

void LostDataSearch::claimExtent(std::uint32_t cluster, std::uint32_t size) {
    // Read consecutively the file lies in the clusters its size needs: a lost file found in
    // one of them is not given the bytes after it.
    const std::uint32_t bytes = std::max<std::uint32_t>(drive_.Layout.BytesPerCluster, 1);
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(cluster) + (std::uint64_t(size) + bytes - 1) / bytes, std::uint64_t(last_) + 1);
    for (std::uint64_t c = cluster; c < end && inRange(static_cast<std::uint32_t>(c)); ++c) claimed_.Set(static_cast<std::uint32_t>(c));
}

void LostDataSearch::capLostFiles() {
    // A file found without a directory entry claims at most the clusters that nothing else
    // holds after its first, and never more than the data area has from there on: the Lost
    // folder cannot claim more than the volume holds.
    const std::uint64_t bytes = drive_.Layout.BytesPerCluster;
    const std::uint64_t volumeLast = drive_.Layout.MaxCluster();
    for (const auto& item : *lost_.Children) {
        auto* file = FatFileOf(item.get());
        if (!file || bytes == 0) continue;
        const std::uint64_t toEnd = (volumeLast - std::min<std::uint64_t>(file->FirstCluster, volumeLast) + 1) * bytes;
        std::uint64_t most = toEnd;
        if (!file->SizeFromContent) {
            std::uint64_t c = std::uint64_t(file->FirstCluster) + 1;
            const std::uint64_t want = (std::uint64_t(file->Size) + bytes - 1) / bytes;
            while (c - file->FirstCluster < want && c <= volumeLast &&
                   !(c <= last_ && (claimed_.Test(static_cast<std::uint32_t>(c)) || fileStarts_.Test(static_cast<std::uint32_t>(c)))))
                ++c;
            most = std::min(most, (c - file->FirstCluster) * bytes);
        }
        file->Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(file->Size, most));
    }
}

void LostDataSearch::walkFound(std::uint32_t cluster, std::uint32_t sector) {
    // A walk jumps around the volume: read-ahead would only fill lines it never uses.
    const ReadAheadScope straight(drive_.Device, ReadAhead::Off);
    walkTop_ = cluster;
    MarkDirectoryTree(cluster, sector, false, 0);
    walkTop_ = 0;
}

bool LostDataSearch::coveredBySectorWalk(std::uint32_t sector) const {
    return std::any_of(sectorWalks_.begin(), sectorWalks_.end(),
                       [sector](const auto& run) { return sector >= run.first && sector <= run.second; });
}

void LostDataSearch::count(std::uint32_t& folders, std::uint32_t& files) const {
    folders = files = 0;
    for (const auto& item : *lost_.Children) {
        if (item->IsFolder())
            ++folders;
        else
            ++files;
    }
}

void LostDataSearch::rootAreaPass() {
    const FatLayout& layout = drive_.Layout;
    const std::uint32_t from = layout.ReservedSectors + layout.FatAreaSize;
    for (std::uint32_t s = from; s <= layout.FirstDataSector && s >= from; ++s) {
        // A sector that the live root's walk, or a root found before it, went through shows
        // its entries there already: it is not found again.
        if (!coveredBySectorWalk(s) && !drive_.Analyser.IsSubdirectoryStart(drive_, 0, s) &&
            drive_.Analyser.IsDirectorySector(drive_, 0, s)) {
            addFolder("sector " + std::to_string(s) + " (root)", 0, s, true);
            walkFound(0, s);
        }
        if (progress_.RefreshDue()) {
            progress_.SetTexts("", "Scanning sector " + std::to_string(s),
                               "Lost directories found: " + std::to_string(lost_.Children->size()), "", "");
            pump();
            if (progress_.Cancelled()) return;
        }
        if (s == UINT32_MAX) break;
    }
}

bool LostDataSearch::laterFolderOnDrive(std::uint32_t n) {
    std::vector<std::uint8_t> bytes;
    return drive_.ReadClusterQuietly(n, bytes) &&
           IsLaterFolderCluster(bytes, drive_.Layout.DataSectors, drive_.Layout.ClusterCount);
}

bool LostDataSearch::freeForLostFile(std::uint32_t c) {
    // A lost file may run on into clusters that nothing accounts for and whose FAT entry is free.
    if (c <= last_ && claimed_.Test(c)) return false;
    return drive_.Analyser.ClassifyFatEntry(drive_.Layout.FatType, drive_.GetFatEntry(c, examinedCopy())) == feFree;
}

void LostDataSearch::followStream(std::uint32_t n, const std::string& extension, StreamRun& run) {
    // Frames that start a cluster inside a stream found before are no new file: where the
    // stream's own frames say it ends, it ends.
    run.EndsAt(extension, n);
    if (!HasContentSize(extension)) return;
    const LostSize size = EstimateLostFileSize(
        drive_, n, extension, settings_.LostDefaultSize, [this](std::uint32_t c) { return freeForLostFile(c); },
        [](std::uint32_t) { return false; }, [this] { return progress_.Cancelled(); });
    const std::uint64_t bytes = std::max<std::uint32_t>(drive_.Layout.BytesPerCluster, 1);
    if (size.FromContent && size.Bytes > 0)
        run.EndsAt(extension, static_cast<std::uint32_t>(std::min<std::uint64_t>(n + (size.Bytes - 1) / bytes, UINT32_MAX)));
}

std::optional<FileTypeHit> LostDataSearch::fileStartAt(std::uint32_t n, const ClusterVerdict* v) {
    if (v) return v->File;
    FileTypeHit hit;
    std::uint8_t code = 0;
    if (!drive_.Analyser.DetectFileInCluster(drive_, n, code, hit.Extension)) return std::nullopt;
    hit.Stream = code == kStreamHit;
    return hit;
}

void LostDataSearch::clusterPass() {
    // Consecutive hits of a stream type are one file, found at its first cluster.
    StreamRun streams;
    TFATAnalyser& a = drive_.Analyser;
    const FatLayout& layout = drive_.Layout;
    // What each cluster's bytes say is worked out ahead; the decisions that read through the
    // drive stay here. A cluster whose bytes could not be had is tested on the drive, which
    // asks about the sector that failed.
    ClusterVerdicts verdicts(drive_, first_, last_, map_, settings_.FindLostFiles);
    const std::function<bool()> keepWaiting = [this] {
        if (progress_.RefreshDue()) pump();
        return !progress_.Cancelled();
    };
    for (std::uint32_t n = first_; n <= last_ && n >= first_; ++n) {
        if (!map_.Test(n)) {
            map_.Set(n);
            const bool bad = drive_.SkipBadClusters &&
                             a.ClassifyFatEntry(layout.FatType, drive_.GetFatEntry(n, examinedCopy())) == feBad;
            if (!bad) {
                const ClusterVerdict* v = verdicts.Of(n, keepWaiting);
                if (progress_.Cancelled()) return;
                const bool dots = v ? v->Dots : a.IsSubdirectoryStart(drive_, n, 0);
                const bool isFolder = dots && !a.IsEmptyDirectory(drive_, n, 0);
                const bool isRoot = !isFolder && (v ? v->RootEntries
                                                    : a.IsDirectorySector(drive_, n, 0) &&
                                                          a.HasSingleVolumeLabel(drive_, n, 0));
                if (isFolder || isRoot) {
                    addFolder("cluster " + std::to_string(n) + (isRoot ? " (root)" : ""), n, 0, isRoot);
                    walkFound(n, 0);
                } else if (byContent_ && (v ? v->LaterFolder : laterFolderOnDrive(n))) {
                    leftovers_.push_back(n);  // a folder's later cluster: the join places it
                } else if (const auto hit = settings_.FindLostFiles ? fileStartAt(n, v) : std::nullopt) {
                    const bool continues = streams.Continues(n, *hit);
                    if (!continues) addFile(n, hit->Extension);
                    if (!continues && hit->Stream) followStream(n, hit->Extension, streams);
                    streams.Record(n, *hit);
                }
            }
            progress_.StepIt();
        }
        if (progress_.RefreshDue()) {
            std::uint32_t folders = 0, files = 0;
            count(folders, files);
            progress_.SetTexts("", ScanningClusterText(n), "Lost directories found: " + std::to_string(folders),
                               "Lost files found: " + std::to_string(files), "");
            pump();
            if (progress_.Cancelled()) return;
        }
        if (n == UINT32_MAX) break;
    }
}

void LostDataSearch::estimatePass() {
    const auto free = [this](std::uint32_t c) { return freeForLostFile(c); };
    for (const auto& item : *lost_.Children) {
        auto* file = FatFileOf(item.get());
        if (!file) continue;
        if (progress_.RefreshDue()) {
            progress_.SetTexts("", "Estimating the size of " + file->Name, "", "", "");
            pump();
        }
        if (progress_.Cancelled()) return;
        const LostSize size = EstimateLostFileSize(
            drive_, file->FirstCluster, file->LostType, settings_.LostDefaultSize, free,
            [this](std::uint32_t c) { return fileStarts_.Test(c); }, [this] { return progress_.Cancelled(); });
        file->Size = size.Bytes;
        file->SizeFromContent = size.FromContent;
        if (size.FromContent) ++estimated_;
    }
}

LostSearchReport LostDataSearch::Run() {
    LostSearchReport report;
    const std::uint64_t volumeLast = drive_.Layout.MaxCluster();
    first_ = std::max<std::uint32_t>(settings_.First, 2);
    last_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(settings_.Last, volumeLast));
    const std::uint64_t deviceLast = drive_.LastClusterOnDevice();
    if (last_ > deviceLast && first_ <= last_) {
        last_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(deviceLast, first_ - 1));
        report.PastDeviceEnd = true;
    }
    report.First = first_;
    report.Last = last_;
    lost_.ClearChildren();
    drive_.ForgetFoundFolderRoutes();
    byContent_ = !drive_.FatMode.FollowsFatCopy();
    if (!lost_.Children) lost_.Children = std::make_shared<TItemList>();
    lost_.Expanded = false;
    if (!drive_.Readable() || drive_.Layout.ClusterCount == 0) return report;
    const ReadAbortWatch abortWatch(drive_.Context(), progress_);
    const bool empty = first_ > last_;
    progress_.Maximum = empty ? 0 : last_ - first_ + 1;
    progress_.Step = 1;
    progress_.Interval = kRefreshMs;
    progress_.Setup({.Caption = "Find lost data - Please wait...", .Bar = ProgressBar::WithTimeLeft});
    progress_.Show();
    map_ = ClusterBits(empty ? 0 : last_);
    claimed_ = fileStarts_ = ClusterBits(empty ? 0 : last_);
    if (empty) drive_.Context().Log("Find lost data: the range holds no cluster of the volume", 1);

    {
        // The two linear passes read through the cache; every walk of a folder tree reads
        // straight (walkFound); the device is put back as it was when the search ends.
        const ReadAheadScope passes(drive_.Device, ReadAhead::On);
        {
            const ReadAheadScope straight(drive_.Device, ReadAhead::Off);
            MarkDirectoryTree(drive_.Layout.RootCluster, drive_.Layout.RootSector, false, 0);
        }
        if (!progress_.Cancelled() && drive_.Layout.FatType != ftFat32) rootAreaPass();
        if (!progress_.Cancelled() && !empty) clusterPass();
        if (!progress_.Cancelled() && byContent_) joinLaterClusters();
        if (!progress_.Cancelled() && settings_.EstimateSizes) estimatePass();
        capLostFiles();
    }

    report.ReadAborted = abortWatch.Aborted();
    report.Cancelled = progress_.Cancelled() && !report.ReadAborted;
    count(report.Folders, report.Files);
    report.SizesEstimated = estimated_;
    map_ = claimed_ = fileStarts_ = ClusterBits();
    progress_.Hide();
    return report;
}

std::string ScanningClusterText(std::uint32_t Cluster) { return "Scanning cluster " + std::to_string(Cluster); }

LostSearchReport TFATdrive::SearchLostData(const LostSearchSettings& Settings, Progress& Progress) {
    if (!LostFolder) return {};
    LostDataSearch search(*this, Settings, Progress);
    return search.Run();
}

void TFATdrive::FindLostData(Progress& Progress) {
    LostDataDialog* dialog = Context().LostData;
    if (!dialog || !LostFolder) {
        Context().Log("Find lost data: no cluster dialog to ask for the range", 1);
        return;
    }
    ClusterRange range;
    range.MaxCluster = Layout.ClusterCount;
    range.StartCluster = 2;
    range.EndCluster = Layout.ClusterCount + 1;
    range.BytesPerCluster = Layout.BytesPerCluster;
    if (!dialog->ChooseClusterRange(range)) return;
    const LostFileSettings files = dialog->FileSettings();
    LostSearchSettings settings;
    settings.First = range.StartCluster;
    settings.Last = range.EndCluster;
    settings.FindLostFiles = files.FindLostFiles;
    settings.LostDefaultSize = files.LostDefaultSize;
    settings.EstimateSizes = files.EstimateSizes;
    dialog->SetBrowserEnabled(false);
    LastLostSearch = SearchLostData(settings, Progress);
    dialog->SetBrowserEnabled(true);
    // What was not searched, and why; the Lost folder keeps what the search found.
    if (LastLostSearch.PastDeviceEnd)
        Context().ShowMessageBox(MessageKind::Warning, "Find lost data",
                       "Clusters " + std::to_string(LastLostSearch.Last + 1) + " to " +
                           std::to_string(std::min<std::uint64_t>(range.EndCluster, Layout.MaxCluster())) +
                           " lie past the end of the source: the image is cut short, the search ended there.");
    else if (LastLostSearch.ReadAborted)
        Context().ShowMessageBox(MessageKind::Warning, "Find lost data",
                       "The search ended at a read error answered with Abort; the Lost folder holds what it "
                       "found until then.");
}

}  // namespace tarvik
