// The FAT file and folder items: the item model's classes with the directory entry's
// cluster, date and time. Folders read their children from the disk when first needed
// (FatFolders.cpp), fill the browser's views (FatViews.cpp); files save themselves
// (FatSaveTo.cpp).
#pragma once

#include "devices/CustomItems.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace tarvik {

class TFATDirectory;
class TFATdrive;
class Progress;

// Called for each item of a walk; false stops the walk.
using ForEachCallback = std::function<bool(TItem& Item)>;

// Folders nested deeper than this are not read: a hostile image cannot exhaust the stack.
inline constexpr std::uint32_t kMaxFolderDepth = 256;

// The folders a walk went into, by (FirstCluster, FirstSector). A real tree never holds one
// folder twice; a crafted one can point many entries at the same folders and make a walk
// that visits each of them every time grow exponentially, so a walk enters each only once.
using VisitedFolders = std::set<std::pair<std::uint32_t, std::uint32_t>>;

class TFATDirectory : public TCustomDirectory {
public:
    std::uint32_t FirstCluster = 0;  // 0: addressed by sectors from FirstSector on
    std::uint32_t FirstSector = 0;
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;
    std::uint16_t AccessDate = 0;
    // Found by the lost-data search as a root folder (a cluster or sector of entries with
    // one volume label) rather than as a subfolder that starts with "." and "..".
    bool LostRoot = false;

    void CopyTo(TCustomDirectory& Target) const override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    bool SetName(const std::string& Name) override;
    void ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) override;
    void UpdateListItem(ListItem& Item) override;
    void FillListView(ListSink& ListView, bool DeletedMode) override;
    std::int32_t CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) override;
    bool HasChildFolders() override;
    // Name and first cluster (FatProperties.cpp).
    std::optional<ItemProperties> Properties() override;
    void ApplyProperties(const ItemProperties& Edited, ListItem& Row) override;

    // Reads the folder's items into a new Children list: live ones, or with IncludeDeleted
    // the subfolders (deleted ones only when they still start with "." and "..") and, with
    // OnlyDeleted, only the deleted files. A folder entry that leads back to this folder or
    // one above it is left out, so a tree that contains itself ends.
    void ReadChildren(bool IncludeDeleted, bool OnlyDeleted);
    // True at the first folder entry other than "." and "..", without reading the children.
    bool HasSubfolders(bool IncludeDeleted);
    // Calls Callback for each child in order and, with Recursive, walks into each subfolder
    // after its own call. Children read only for this walk are freed at its end. Returns the
    // last answer of Callback (true for a folder without children).
    bool ForEach(const ForEachCallback& Callback, bool IncludeDeleted, bool Recursive, bool OnlyDeleted);
    bool ForEach(const ForEachCallback& Callback, bool IncludeDeleted, bool Recursive, bool OnlyDeleted,
                 VisitedFolders& Visited);
    // Marks the folder entered in Visited; false when the walk was there already.
    bool Enter(VisitedFolders& Visited) const { return Visited.insert({FirstCluster, FirstSector}).second; }
    // The number of folders above this one.
    std::uint32_t Depth() const;
    // The drive that made the folder (FAT items are made only by a FAT drive); null without one.
    TFATdrive* FatDrive() const;
};

class TFATFile : public TCustomFile {
public:
    std::uint8_t Attributes = 0;
    std::uint32_t FirstCluster = 0;
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;
    std::uint16_t AccessDate = 0;
    // A lost file whose size its own structure gave, rather than the default size.
    bool SizeFromContent = false;
    // A lost file: the extension of the type its first cluster was found to start.
    std::string LostType;

    // The base copy, then, into a FAT file, Attributes, FirstCluster, Time, Date, AccessDate
    // and Size.
    void CopyTo(TCustomFile& Target) const override;
    bool SetName(const std::string& Name) override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    void UpdateListItem(ListItem& Item) override;
    // Name, size and first cluster, and a deleted file's share of free clusters
    // (FatProperties.cpp).
    std::optional<ItemProperties> Properties() override;
    void ApplyProperties(const ItemProperties& Edited, ListItem& Row) override;
    // Through a TFATStream.
    std::unique_ptr<FileBytes> OpenBytes(TFatMode FatMode) override;
    // Writes the file's bytes to Folder/DisplayName (made safe) following its clusters by
    // FatMode. False when the file could not be read or written (a message said why), and
    // after a cancel; the partial file is then removed. While the drive's save run keeps
    // times, the file gets the modified time and access date of its entry (EntryTimes.h).
    bool SaveTo(const std::string& Folder, TFatMode FatMode, Progress* Progress);
    // The drive that made the file (FAT items are made only by a FAT drive); null without one.
    TFATdrive* FatDrive() const;
};

// The FAT file or folder an item is, null for any other item (another drive's, the other kind,
// no item): the browser and the command line hold items of exFAT drives as well, so this is
// checked, not assumed.
inline TFATFile* FatFileOf(TItem* Item) { return dynamic_cast<TFATFile*>(Item); }
inline const TFATFile* FatFileOf(const TItem* Item) { return dynamic_cast<const TFATFile*>(Item); }
inline TFATDirectory* FatFolderOf(TItem* Item) { return dynamic_cast<TFATDirectory*>(Item); }
inline const TFATDirectory* FatFolderOf(const TItem* Item) { return dynamic_cast<const TFATDirectory*>(Item); }

// "good" or "poor" for a deleted item, "" for a live one; a volume-label entry with data adds
// "label with data" ("good, label with data" when it is deleted).
std::string ConditionText(std::uint8_t ItemFlags, std::uint8_t Condition);

}  // namespace tarvik
