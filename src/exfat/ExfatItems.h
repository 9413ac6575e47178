// The exFAT file and folder items: the item model's classes with the stream extension's
// cluster, lengths and flags and the file entry's times. Folders read their entry sets when
// first needed; in deleted mode they list their deleted sets too.
#pragma once

#include "devices/CustomItems.h"
#include "exfat/EntrySets.h"
#include "exfat/ExfatDrive.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace tarvik {

class TExfatDrive;

// Called for each item of a walk; false stops it.
using ExfatVisit = std::function<bool(TItem& Item)>;

// What both kinds of item read from their entry set.
struct ExfatEntryFields {
    std::uint32_t FirstCluster = 0;
    std::uint64_t DataLength = 0;
    std::uint64_t ValidDataLength = 0;
    bool NoFatChain = false;
    std::uint16_t Attributes = 0;
    exfat::ExfatTime Created, Modified, Accessed;
    std::uint32_t ModifiedStamp = 0;  // date in the high half, time in the low, as FAT keeps them
    std::uint64_t EntryPosition = 0;  // byte of the file entry on the volume
    bool ChecksumOk = true;

    exfat::StreamPlace Place(bool Deleted) const {
        return {FirstCluster, DataLength, ValidDataLength, NoFatChain, Deleted};
    }
    void Take(const exfat::EntrySet& Set);
};

class TExfatDirectory : public TCustomDirectory, public ExfatEntryFields {
public:
    TExfatDrive* ExDrive() const;

    void CopyTo(TCustomDirectory& Target) const override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    bool SetName(const std::string& Name) override;
    void ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) override;
    void UpdateListItem(ListItem& Item) override;
    void FillListView(ListSink& ListView, bool DeletedMode) override;
    std::int32_t CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) override;
    bool HasChildFolders() override;
    // Name, first cluster and the entry's facts (ExfatProperties.cpp).
    std::optional<ItemProperties> Properties() override;
    void ApplyProperties(const ItemProperties& Edited, ListItem& Row) override;

    // Reads the children: live items, or with IncludeDeleted every subfolder and the deleted
    // sets (with OnlyDeleted: of the files, only the deleted ones). A subfolder that leads
    // back to a folder above is left out, and nothing below kMaxExfatDepth is read.
    void ReadChildren(bool IncludeDeleted, bool OnlyDeleted);
    bool HasSubfolders(bool IncludeDeleted);
    // Each child, and with Recursive each subfolder after its own call; children read only
    // for the walk are dropped at its end.
    // A walk enters each folder (by first cluster) once: a crafted volume can point many entries
    // at the same folders and make a walk that visits each every time grow exponentially.
    bool ForEach(const ExfatVisit& Visit, bool IncludeDeleted, bool Recursive, bool OnlyDeleted);
    bool ForEach(const ExfatVisit& Visit, bool IncludeDeleted, bool Recursive, bool OnlyDeleted,
                 std::set<std::uint32_t>& Entered);
    std::uint32_t Depth() const;
    bool IsVirtual() const { return Parent == nullptr; }
};

class TExfatFile : public TCustomFile, public ExfatEntryFields {
public:
    TExfatDrive* ExDrive() const;

    void CopyTo(TCustomFile& Target) const override;
    bool SetName(const std::string& Name) override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    void UpdateListItem(ListItem& Item) override;
    // Name, size, first cluster, the entry's facts and a deleted file's share of free
    // clusters (ExfatProperties.cpp). A size the user changes is taken as valid data whole.
    std::optional<ItemProperties> Properties() override;
    void ApplyProperties(const ItemProperties& Edited, ListItem& Row) override;
    std::unique_ptr<FileBytes> OpenBytes(TFatMode FatMode) override;
    // The share (0 to 100) of the clusters its length needs that the allocation bitmap marks
    // free, as Way reads them; a cluster the way cannot reach counts as lost.
    std::uint8_t RecoverableShare(TExfatDrive::ReadWay Way) const;
    // How the file is read: consecutively when deleted.
    exfat::StreamPlace Place() const { return ExfatEntryFields::Place((ItemFlags & kItemDeleted) != 0); }
    exfat::StreamPlace Place(TExfatDrive::ReadWay Way) const {
        exfat::StreamPlace p = Place();
        if (Way == TExfatDrive::ReadWay::Consecutive) p.deleted = true;
        if (Way == TExfatDrive::ReadWay::AsStreamSays) p.deleted = false;
        if (Way == TExfatDrive::ReadWay::FreeClustersOnly) p.deleted = p.freeOnly = true;
        return p;
    }
};

// The exFAT file, folder or entry fields an item is; null for any other item (the browser
// and the command line hold FAT items too).
inline TExfatFile* ExfatFileOf(TItem* Item) { return dynamic_cast<TExfatFile*>(Item); }
inline const TExfatFile* ExfatFileOf(const TItem* Item) { return dynamic_cast<const TExfatFile*>(Item); }
inline TExfatDirectory* ExfatFolderOf(TItem* Item) { return dynamic_cast<TExfatDirectory*>(Item); }
inline const ExfatEntryFields* ExfatFieldsOf(const TItem* Item) { return dynamic_cast<const ExfatEntryFields*>(Item); }

inline constexpr std::uint32_t kMaxExfatDepth = 256;

// The texts of a row: size, "DD.MM.YYYY HH:MM", first cluster, condition, type.
struct ExfatRowTexts {
    std::string size, modified, cluster, condition, type;
};
ExfatRowTexts RowTextsOf(const TItem& Item);

}  // namespace tarvik
