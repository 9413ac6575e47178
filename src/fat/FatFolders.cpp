// The FAT folder and file items: reading a folder's children from its entries, rating the
// deleted ones, paths, renaming in memory, and walks over a folder tree.
#include "fat/FatItems.h"

#include "fat/DirEntry.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatMode.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <array>

namespace tarvik {

using namespace fat;

namespace {

bool isDotName(const std::string& name) { return name == "." || name == ".."; }

// Whether a folder at (cluster, sector) is `folder` or lies above it.
bool leadsBack(const TCustomDirectory* folder, std::uint32_t cluster, std::uint32_t sector) {
    for (; folder; folder = folder->Parent) {
        const auto* fat = FatFolderOf(folder);
        if (fat && fat->FirstCluster == cluster && fat->FirstSector == sector) return true;
    }
    return false;
}

// Deleted items are "good" while the first FAT still marks their first cluster free.
std::uint8_t rateDeleted(TFATdrive& drive, std::uint32_t firstCluster) {
    if (!drive.Layout.ValidCluster(firstCluster)) return kConditionPoor;
    const std::uint32_t value = drive.GetFatEntry(firstCluster, 0);
    return drive.Analyser.ClassifyFatEntry(drive.Layout.FatType, value) == feFree ? kConditionGood : kConditionPoor;
}

// A folder that the lost-data search put together is read along the clusters it found; a
// deleted folder along those its continuation search finds.
TDirCursor startCursor(const TFATDirectory& folder, TFATdrive& drive) {
    TDirCursor cursor;
    cursor.Cluster = folder.FirstCluster;
    cursor.Sector = folder.FirstSector;
    if (folder.FirstCluster == 0) return cursor;
    if (const auto* found = drive.FoundFolderRoute(folder.FirstCluster))
        cursor.Route = found;
    else if ((folder.ItemFlags & kItemDeleted) != 0)
        cursor.Route = drive.DeletedFolderRoute(folder.FirstCluster);
    return cursor;
}

// Whether the folder lies in the Lost tree, whose entries no FAT vouches for.
bool inLostTree(const TCustomDirectory* folder, const TFATdrive& drive) {
    for (; folder; folder = folder->Parent)
        if (folder == drive.LostFolder.get()) return true;
    return false;
}

// Attribute bits that no entry of a file or folder carries (0x40 "device", 0x80 unused).
constexpr std::uint8_t kAttrNeverOnDisk = 0x40 | 0x80;

// An entry that cannot be the file or folder it looks like. Whatever vouches for it: attribute
// bits that no entry carries, or a long-name piece whose attribute byte was lost (attribute 0
// and NUL bytes among the name bytes, where its UTF-16 units stand; a short name is padded
// with blanks). Where no FAT vouches for it (a deleted entry, the Lost tree, a drive read
// without a FAT), also a first cluster off the volume, more bytes than the data area has from
// its first cluster on, or, without a cluster, more bytes than the whole data area. (A deleted
// entry without a cluster and a size that fits is listed: it names a file whose data cannot
// come back.)
bool cannotBeTrue(EntryBytes entry, const DirEntryFields& f, const FatLayout& layout, bool vouched) {
    if ((f.Attributes & kAttrNeverOnDisk) != 0) return true;
    if (f.Attributes == 0 && std::find(entry.begin() + 1, entry.begin() + 11, 0) != entry.begin() + 11) return true;
    if (vouched) return false;
    const std::uint64_t dataBytes = std::uint64_t(layout.ClusterCount) * layout.BytesPerCluster;
    if (f.FirstCluster == 0) return f.Size > dataBytes;
    if (!layout.ValidCluster(f.FirstCluster)) return true;
    const std::uint64_t room = (std::uint64_t(layout.MaxCluster()) - f.FirstCluster + 1) * layout.BytesPerCluster;
    return f.Size > room;
}

// A volume-label entry that owns clusters and a size: data hidden from a listing that skips
// labels, as The Sleuth Kit shows it. (The volume's own label entry owns neither.)
bool labelWithData(const DirEntryFields& f) {
    return (f.Attributes & kAttrVolumeLabel) != 0 && (f.Attributes & kAttrFolder) == 0 &&
           f.Attributes != kAttrLongName && f.FirstCluster != 0 && f.Size != 0;
}

std::string withSlash(const TItem& item, const std::string& rest) { return DisplayName(item) + "/" + rest; }

}  // namespace

std::string ConditionText(std::uint8_t ItemFlags, std::uint8_t Condition) {
    std::string text;
    if ((ItemFlags & kItemDeleted) != 0) text = Condition == kConditionPoor ? "poor" : "good";
    if ((ItemFlags & kItemVolumeLabel) != 0) text += text.empty() ? "label with data" : ", label with data";
    return text;
}

std::uint32_t TFATDirectory::Depth() const {
    std::uint32_t depth = 0;
    for (const TCustomDirectory* p = Parent; p; p = p->Parent) ++depth;
    return depth;
}

void TFATDirectory::ReadChildren(bool IncludeDeleted, bool OnlyDeleted) {
    Children = std::make_shared<TItemList>();
    TFATdrive* drive = FatDrive();
    if (!drive) return;
    if (Depth() >= kMaxFolderDepth) {
        Drive->Context().Log("ReadChildren: folder " + GetPath(nullptr) + " lies deeper than " + std::to_string(kMaxFolderDepth) +
                " levels; its items are not read",
            1);
        return;
    }
    TDirCursor cursor = startCursor(*this, *drive);
    // Without a FAT, or where no directory above is known, an entry is taken only for what
    // it can be: a folder that starts with "." and "..", a file the volume can hold.
    const bool untrusted = !drive->FatMode.FollowsFatCopy() || inLostTree(this, *drive);
    // What a deleted folder holds is as gone as the folder, whether or not its own entries
    // were marked: a system that removes a folder may mark only the folder's entry.
    const bool folderGone = (ItemFlags & kItemDeleted) != 0;
    const auto leftOut = [this, drive, &cursor](std::string name) {
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';  // a long-name piece's NUL bytes
        Drive->Context().Log(drive->PlaceText(cursor.EntrySector, cursor.EntryOffset) + "ReadChildren: entry " + DisplayName(name, Drive->Context().DeletedNameMarker) + " in " + GetPath(nullptr) +
                " is no file or folder, or names clusters or a size the volume cannot hold; left out",
            3);
    };
    std::string name;
    std::array<std::uint8_t, 32> entry{};
    while (drive->ReadNextItem(cursor, IncludeDeleted, name, entry)) {
        const DirEntryFields f = DecodeDirEntry(entry);
        const bool deleted = IsDeletedEntry(entry) || folderGone;
        std::unique_ptr<TItem> item;
        if ((f.Attributes & kAttrFolder) != 0 && f.Attributes != kAttrLongName) {
            if (isDotName(name)) continue;
            // A folder entry without a cluster of the volume would read sector 0 or beyond the
            // volume as its entries.
            if (!drive->Layout.ValidCluster(f.FirstCluster) || cannotBeTrue(entry, f, drive->Layout, !deleted && !untrusted)) {
                leftOut(name);
                continue;
            }
            if ((deleted || untrusted) && !drive->Analyser.IsSubdirectoryStart(*drive, f.FirstCluster, 0)) continue;
            if (leadsBack(this, f.FirstCluster, 0)) {
                Drive->Context().Log(drive->PlaceText(cursor.EntrySector, cursor.EntryOffset) + "ReadChildren: folder " +
                        DisplayName(name, Drive->Context().DeletedNameMarker) + " in " + GetPath(nullptr) + " leads back to a folder above it; left out",
                    1);
                continue;
            }
            auto folder = std::make_unique<TFATDirectory>();
            folder->Drive = Drive;
            folder->FirstCluster = f.FirstCluster;
            folder->Name = name;
            folder->Time = f.Time;
            folder->Date = f.Date;
            folder->AccessDate = f.AccessDate;
            folder->Parent = this;
            if (deleted) {
                folder->ItemFlags = kItemDeleted;
                folder->Condition = rateDeleted(*drive, f.FirstCluster);
            }
            item = std::move(folder);
        } else if ((f.Attributes & (kAttrVolumeLabel | kAttrFolder)) == 0 || labelWithData(f)) {
            if (IncludeDeleted && OnlyDeleted && !deleted) continue;
            if (cannotBeTrue(entry, f, drive->Layout, !deleted && !untrusted)) {
                leftOut(name);
                continue;
            }
            auto file = std::make_unique<TFATFile>();
            file->Drive = Drive;
            file->FirstCluster = f.FirstCluster;
            file->Attributes = f.Attributes;
            file->Size = f.Size;
            file->Time = f.Time;
            file->Date = f.Date;
            file->AccessDate = f.AccessDate;
            file->Name = labelWithData(f) ? FormatLabelName(entry) : name;
            file->Parent = this;
            if (labelWithData(f)) file->ItemFlags |= kItemVolumeLabel;
            if (deleted) {
                file->ItemFlags |= kItemDeleted;
                file->Condition = rateDeleted(*drive, f.FirstCluster);
            }
            item = std::move(file);
        } else {
            continue;  // the volume's label, or a long-name piece that was not joined
        }
        Children->push_back(std::move(item));
    }
}

bool TFATDirectory::HasSubfolders(bool IncludeDeleted) {
    TFATdrive* drive = FatDrive();
    if (!drive) return false;
    TDirCursor cursor = startCursor(*this, *drive);
    std::string name;
    std::array<std::uint8_t, 32> entry{};
    while (drive->ReadNextItem(cursor, IncludeDeleted, name, entry)) {
        const std::uint8_t attributes = entry[direntry::kAttributes];
        if ((attributes & kAttrFolder) != 0 && attributes != kAttrLongName && !isDotName(name)) return true;
    }
    return false;
}

bool TFATDirectory::HasChildFolders() {
    if (!Children) return false;
    for (const auto& child : *Children)
        if (child->IsFolder()) return true;
    return false;
}

std::string TFATDirectory::GetPath(const TCustomDirectory* RelativeTo) const {
    std::string path = this == RelativeTo ? std::string() : DisplayName(*this);
    for (const TCustomDirectory* p = Parent; p && p != RelativeTo; p = p->Parent) path = withSlash(*p, path);
    return path;
}

bool TFATDirectory::SetName(const std::string& NewName) {
    Name = NewName;
    return true;
}

bool TFATDirectory::ForEach(const ForEachCallback& Callback, bool IncludeDeleted, bool Recursive,
                            bool OnlyDeleted) {
    VisitedFolders visited;
    Enter(visited);
    return ForEach(Callback, IncludeDeleted, Recursive, OnlyDeleted, visited);
}

bool TFATDirectory::ForEach(const ForEachCallback& Callback, bool IncludeDeleted, bool Recursive,
                            bool OnlyDeleted, VisitedFolders& Visited) {
    bool loadedHere = false;
    if (!Children) {
        ReadChildren(IncludeDeleted, OnlyDeleted);
        loadedHere = true;
    }
    bool r = true;
    if (Children) {
        // Indexes, not iterators: a callback may add to another folder's list, never to this one.
        for (std::size_t i = 0; i < Children->size(); ++i) {
            TItem& child = *(*Children)[i];
            r = Callback(child);
            if (!r) break;
            if (auto* folder = FatFolderOf(&child); folder && Recursive && folder->Enter(Visited)) {
                r = folder->ForEach(Callback, IncludeDeleted, Recursive, OnlyDeleted, Visited);
                if (!r) break;
            }
        }
    }
    if (loadedHere) ForgetChildren();
    return r;
}

bool TFATFile::SetName(const std::string& NewName) {
    Name = NewName;
    return true;
}

std::string TFATFile::GetPath(const TCustomDirectory* RelativeTo) const {
    if (!Parent || Parent == RelativeTo) return "";
    return Parent->GetPath(RelativeTo);
}

}  // namespace tarvik
