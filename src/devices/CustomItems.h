// The item model the browser shows: a drive (TCustomDrive) with its four virtual folders,
// folder items (TCustomDirectory) that own their children, and file items (TCustomFile).
// File systems fill in the abstract operations (the FAT classes in src/fat).
//
// Ownership: a drive owns its four folders; a folder owns the items of its Children list;
// tree nodes, list items and the Drive/Parent fields only point.
#pragma once

#include "devices/FatModeType.h"
#include "devices/FileBytes.h"
#include "devices/ItemProperties.h"
#include "ports/ItemViews.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class TDevice;
class EngineContext;
class Progress;
class TCustomDrive;
class TCustomDirectory;
class TCustomFile;

// ItemFlags of files and folders.
inline constexpr std::uint8_t kItemDeleted = 0x01;
inline constexpr std::uint8_t kItemLost = 0x02;
// A volume-label entry that owns clusters and a size (a known way to hide data from a
// listing): shown and saved as a file.
inline constexpr std::uint8_t kItemVolumeLabel = 0x04;
// Condition of deleted items.
inline constexpr std::uint8_t kConditionGood = 1;
inline constexpr std::uint8_t kConditionPoor = 2;
// DriveFlags.
inline constexpr std::uint8_t kDriveLost = 0x01;
inline constexpr std::uint8_t kDriveWithoutBootSector = 0x02;

// The common root of file and folder items: one list holds both, and what they share lives
// here. Files and folders are told apart by AsFile and AsFolder, not by a cast.
class TItem {
public:
    TItem() = default;
    virtual ~TItem() = default;
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;

    std::string Name;  // a deleted entry keeps the marker byte 0xE5 first
    TCustomDrive* Drive = nullptr;
    std::uint8_t ItemFlags = 0;
    std::uint8_t Condition = 0;
    TCustomDirectory* Parent = nullptr;  // null for the four virtual folders

    // The file or the folder this item is; null for the other kind.
    virtual TCustomFile* AsFile() { return nullptr; }
    virtual const TCustomFile* AsFile() const { return nullptr; }
    virtual TCustomDirectory* AsFolder() { return nullptr; }
    virtual const TCustomDirectory* AsFolder() const { return nullptr; }
    bool IsFolder() const { return AsFolder() != nullptr; }

    virtual bool SetName(const std::string& Name) = 0;
    virtual std::string GetPath(const TCustomDirectory* RelativeTo) const = 0;
    virtual void UpdateListItem(ListItem& Item) = 0;

    // What the properties dialog shows; nothing for an item without properties to show.
    virtual std::optional<ItemProperties> Properties() { return std::nullopt; }
    // Takes the name, size and first cluster the user corrected (Properties's fields; the
    // rest is not read) and shows them in Row.
    virtual void ApplyProperties(const ItemProperties&, ListItem&) {}
    // A file's bytes, its clusters followed by FatMode; null for a folder or when the drive
    // cannot read it.
    virtual std::unique_ptr<FileBytes> OpenBytes(TFatMode /*FatMode*/) { return nullptr; }

protected:
    // The part of CopyTo that files and folders share: Name, Drive, ItemFlags, Condition and
    // Parent.
    void CopyItemTo(TItem& Target) const;
};

using TItemList = std::vector<std::unique_ptr<TItem>>;

class TCustomFile : public TItem {
public:
    TCustomFile() = default;

    std::uint32_t Size = 0;

    TCustomFile* AsFile() override { return this; }
    const TCustomFile* AsFile() const override { return this; }
    // Copies Name, Drive, ItemFlags, Condition and Parent; Size is the file system's to copy.
    virtual void CopyTo(TCustomFile& Target) const;
};

class TCustomDirectory : public TItem {
public:
    TCustomDirectory() = default;
    // Frees the children when this folder is the last holder of the list (a copy made by
    // CopyTo shares it and must not free what its source still shows).
    ~TCustomDirectory() override;

    bool Expanded = false;
    // Null: not read yet; empty: read, and there are none.
    std::shared_ptr<TItemList> Children;

    TCustomDirectory* AsFolder() override { return this; }
    const TCustomDirectory* AsFolder() const override { return this; }
    // Copies every shared field, Expanded and Children (the shared list itself).
    virtual void CopyTo(TCustomDirectory& Target) const;
    // Frees every child and empties the list; the list stays. Nothing to do without one.
    virtual void ClearChildren();
    // What a walk that read the children for itself does at its end: clear them, drop the
    // list, so a later visit reads them afresh.
    void ForgetChildren();

    virtual void ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) = 0;
    virtual void FillListView(ListSink& ListView, bool DeletedMode) = 0;
    virtual std::int32_t CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) = 0;
    virtual bool HasChildFolders() = 0;
};

// The folder an item is, or null (also for no item): what tree nodes and the parent of a
// row hold.
inline TCustomDirectory* FolderOf(TItem* Item) { return Item ? Item->AsFolder() : nullptr; }

class TCustomDrive {
public:
    TCustomDrive() = default;
    virtual ~TCustomDrive() = default;
    TCustomDrive(const TCustomDrive&) = delete;
    TCustomDrive& operator=(const TCustomDrive&) = delete;

    TDevice* Device = nullptr;  // not owned
    // The engine context of the device: the drive logs and shows its messages through it.
    EngineContext& Context() const;
    std::string Name;           // volume label, with the creator's suffixes
    std::uint8_t DriveFlags = 0;
    std::uint32_t BootSector = 0;   // absolute device sector of the boot sector
    std::uint32_t StartSector = 0;  // absolute device sector of volume sector 0
    std::uint32_t SectorCount = 0;  // as the creator knows it; 0 for a lost drive
    std::unique_ptr<TCustomDirectory> RootFolder;
    std::unique_ptr<TCustomDirectory> DeletedFolder;
    std::unique_ptr<TCustomDirectory> LostFolder;
    std::unique_ptr<TCustomDirectory> SearchedFolder;

    // Sector is volume-relative; Buffer holds at least Count sectors.
    virtual bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError,
                             std::span<std::uint8_t> Buffer) = 0;
    // Reads and decodes the boot sector and creates the four virtual folders.
    virtual bool Open(bool Quiet) = 0;
    virtual void FindLostData(Progress& Progress) = 0;
    virtual void FillTree(TreeSink& Tree) = 0;
    virtual void SetupColumns(ListSink& ListView) = 0;
    virtual bool Find() = 0;
    virtual void SaveSelected(ListSink& ListView) = 0;

    // Whether Open found a layout this program reads; and why not, as its message said it
    // ("" when it did, or gave no reason).
    virtual bool Readable() const { return true; }
    virtual const std::string& OpenFailure() const;

    // The FAT copies a file's clusters can be followed through ("FAT 1" to this in the choice
    // lists; 0: none), and the FAT mode live files are read by.
    virtual std::uint8_t FatCopies() const { return 0; }
    virtual TFatMode LiveFatMode() const { return TFatMode::Consecutive(); }
};

// The virtual constructor of a drive class: the drive list makes its drives through it.
using TDriveClass = std::function<std::unique_ptr<TCustomDrive>()>;

}  // namespace tarvik
