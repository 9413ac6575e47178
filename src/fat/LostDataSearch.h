// The lost-data search's working state, shared by its passes (LostSearch.cpp) and by the
// joining of folders that grew past their first cluster (LostFolderRoutes.cpp). Internal to
// TFATdrive::SearchLostData.
#pragma once

#include "fat/ClusterBits.h"
#include "fat/ClusterVerdicts.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/LostFolderJoin.h"
#include "fat/LostSearch.h"
#include "fat/StreamRun.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class Progress;

class LostDataSearch {
public:
    LostDataSearch(TFATdrive& drive, const LostSearchSettings& settings, Progress& progress)
        : drive_(drive), settings_(settings), progress_(progress), lost_(*drive.LostFolder) {}

    LostSearchReport Run();

private:
    bool inRange(std::uint32_t c) const { return c >= first_ && c <= last_; }
    void mark(std::uint32_t c) {
        map_.Set(c);
        claimed_.Set(c);
    }
    void pump();

    void MarkDirectoryTree(std::uint32_t Cluster, std::uint32_t Sector, bool RemoveFound, std::uint32_t Depth);
    // The entries from Cursor on: marks what they account for and walks their subfolders.
    void markEntries(fat::TDirCursor& Cursor, std::uint32_t Depth);
    void markFileChain(std::uint32_t cluster);
    void claimExtent(std::uint32_t cluster, std::uint32_t size);
    void capLostFiles();
    void RemoveFoundLost(std::uint32_t Cluster, std::uint32_t Sector);
    void addFolder(const std::string& name, std::uint32_t cluster, std::uint32_t sector, bool root);
    void addFile(std::uint32_t cluster, const std::string& extension);
    void walkFound(std::uint32_t cluster, std::uint32_t sector);
    void rootAreaPass();
    void clusterPass();
    bool laterFolderOnDrive(std::uint32_t n);
    bool freeForLostFile(std::uint32_t c);
    // The known file type that cluster n starts: from its verdict, or tested on the drive.
    std::optional<fat::FileTypeHit> fileStartAt(std::uint32_t n, const fat::ClusterVerdict* v);
    void followStream(std::uint32_t n, const std::string& extension, fat::StreamRun& run);
    void estimatePass();
    bool coveredBySectorWalk(std::uint32_t sector) const;
    void count(std::uint32_t& folders, std::uint32_t& files) const;
    std::uint8_t examinedCopy() const { return drive_.FatMode.CopyIndex(); }

    // Folders that grew past their first cluster, put together by content (LostFolderRoutes.cpp).
    void joinLaterClusters();
    bool joinRound(std::vector<fat::FolderClusterFacts>& facts);
    void foldersOfLeftovers(const std::vector<fat::FolderClusterFacts>& facts);
    std::vector<fat::FolderClusterFacts> describeLeftovers();
    std::optional<std::uint32_t> parentNamedBy(std::span<const std::uint8_t> cluster);
    void walkLaterCluster(std::uint32_t cluster);
    std::map<std::uint32_t, std::vector<std::uint32_t>> lostFoldersByParent();

    TFATdrive& drive_;
    const LostSearchSettings& settings_;
    Progress& progress_;
    TCustomDirectory& lost_;
    std::uint32_t first_ = 0, last_ = 0;
    fat::ClusterBits map_;
    // For the lost files' sizes: the clusters that the tree walks and the lost folders account
    // for (not those that the cluster pass only looked at), and the lost files' first ones.
    fat::ClusterBits claimed_;
    fat::ClusterBits fileStarts_;
    // The lost folder whose tree is being walked: a folder entry that leads back to it does
    // not take it out of the Lost folder.
    std::uint32_t walkTop_ = 0;
    // Sector runs that the walks of sector-addressed folders went through.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sectorWalks_;
    std::uint32_t estimated_ = 0;
    // Without a FAT to follow, folders are walked by their first cluster and the clusters the
    // join puts after it; the folders walked so, and the later clusters the pass found.
    bool byContent_ = false;
    std::vector<std::uint32_t> walkedFolders_;
    std::vector<std::uint32_t> leftovers_;
};

}  // namespace tarvik
