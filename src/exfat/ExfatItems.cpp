/*
 * Builds the browser items of an exFAT volume. ExfatEntryFields copies a decoded entry set into
 * each file and folder. TExfatDirectory::ReadChildren reads a folder through the drive's
 * ReadDirectory and turns its sets into child items, rating deleted ones by whether the allocation
 * bitmap marks their first cluster in use. Tree expansion, list filling, HasSubfolders and ForEach
 * all go through ReadChildren. HasSubfolders and ForEach forget children they loaded themselves,
 * leaving a folder as unloaded as they found it. Two guards keep the tree finite: a folder that
 * leads back to an ancestor is left out, and ForEach enters each first cluster once.
 */
#include "exfat/ExfatItems.h"

#include "devices/FolderListing.h"
#include "diskio/Helpers.h"
#include "fat/ListCompare.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"

#include <exception>

namespace tarvik {

using namespace exfat;

void ExfatEntryFields::Take(const EntrySet& s) {
    FirstCluster = s.firstCluster;
    DataLength = s.dataLength;
    // A valid length larger than the length is cut down to it: valid 5000 with length 4000 becomes
    // 4000.
    ValidDataLength = std::min(s.validDataLength, s.dataLength);
    NoFatChain = s.noFatChain();
    Attributes = s.attributes;
    Created = s.created;
    Modified = s.modified;
    Accessed = s.accessed;
    // Packs the modified time the FAT way: year-1980 in bits 25-31, month in 21-24, day in 16-20,
    // hour in 11-15, minute in 5-10, and seconds/2 in 0-4. For example, second 59 is stored as 29.
    // A stamp of 0 makes RowTextsOf show no date.
    ModifiedStamp = (std::uint32_t(s.modified.year - 1980) << 25) | (std::uint32_t(s.modified.month) << 21) |
                    (std::uint32_t(s.modified.day) << 16) | (std::uint32_t(s.modified.hour) << 11) |
                    (std::uint32_t(s.modified.minute) << 5) | std::uint32_t((s.modified.second % 60) / 2);
    EntryPosition = s.position;
    ChecksumOk = s.checksumOk;
}

namespace {

// Rows without data sort as files.
bool isFolder(const ListItem& row) { return row.Data() && row.Data()->IsFolder(); }

void fillRow(ListItem& row, TItem& item) {
    const bool folder = item.IsFolder();
    const bool deleted = (item.ItemFlags & kItemDeleted) != 0;
    const ExfatRowTexts t = RowTextsOf(item);
    row.SetCaption(item.Name);
    row.SetImageIndex(folder ? (deleted ? kImageDeletedFolder : kImageFolder) : (deleted ? kImageDeletedFile : kImageFile));
    row.SetSubItem(0, t.size);
    row.SetSubItem(1, t.modified);
    row.SetSubItem(2, t.cluster);
    row.SetSubItem(3, t.condition);
    row.SetSubItem(4, t.type);
}

std::string pathUp(const TCustomDirectory* from, const TCustomDirectory* relativeTo) {
    std::string path;
    // Joins names with backslashes from `from` up to, but not including, relativeTo. A null
    // relativeTo walks to the top.
    for (const TCustomDirectory* p = from; p && p != relativeTo; p = p->Parent)
        path = path.empty() ? p->Name : p->Name + "\\" + path;
    return path;
}

}  // namespace

ExfatRowTexts RowTextsOf(const TItem& item) {
    ExfatRowTexts t;
    const ExfatEntryFields* f = ExfatFieldsOf(&item);
    // Items without exFAT fields get all texts empty. Folders show no size, and only deleted items
    // show a condition.
    if (!f) return t;
    const bool folder = item.IsFolder();
    if (!folder) t.size = std::to_string(f->DataLength);
    if (f->ModifiedStamp != 0)
        t.modified = FatDateTimeToText(static_cast<std::uint16_t>(f->ModifiedStamp & 0xFFFF),
                                       static_cast<std::uint16_t>(f->ModifiedStamp >> 16));
    t.cluster = std::to_string(f->FirstCluster);
    if (item.ItemFlags & kItemDeleted) {
        t.condition = item.Condition == kConditionPoor ? "poor" : "good";
    }
    GetShellTypeName(item.Name, folder ? 0x10 : 0x80, t.type, item.Drive ? &item.Drive->Context() : nullptr);
    return t;
}

// exFAT items are made by an exFAT drive only.
TExfatDrive* TExfatDirectory::ExDrive() const { return static_cast<TExfatDrive*>(Drive); }
TExfatDrive* TExfatFile::ExDrive() const { return static_cast<TExfatDrive*>(Drive); }

void TExfatDirectory::CopyTo(TCustomDirectory& Target) const {
    TCustomDirectory::CopyTo(Target);
    // The exFAT fields are copied only when the target is itself an exFAT folder.
    if (auto* t = dynamic_cast<TExfatDirectory*>(&Target)) static_cast<ExfatEntryFields&>(*t) = *this;
}

void TExfatFile::CopyTo(TCustomFile& Target) const {
    TCustomFile::CopyTo(Target);
    // Size is copied for any file target, while the exFAT fields need an exFAT target.
    Target.Size = Size;
    if (auto* t = dynamic_cast<TExfatFile*>(&Target)) static_cast<ExfatEntryFields&>(*t) = *this;
}

bool TExfatDirectory::SetName(const std::string& NewName) {
    Name = NewName;
    return true;
}
bool TExfatFile::SetName(const std::string& NewName) {
    Name = NewName;
    return true;
}

std::string TExfatDirectory::GetPath(const TCustomDirectory* RelativeTo) const { return pathUp(this, RelativeTo); }
// A file's path is its folder's path and does not include its own name.
std::string TExfatFile::GetPath(const TCustomDirectory* RelativeTo) const { return pathUp(Parent, RelativeTo); }

std::uint32_t TExfatDirectory::Depth() const {
    std::uint32_t n = 0;
    // Counts ancestors, so a top-level virtual folder has depth 0; ReadChildren stops at
    // kMaxExfatDepth.
    for (const TCustomDirectory* p = Parent; p; p = p->Parent) ++n;
    return n;
}

void TExfatDirectory::ReadChildren(bool IncludeDeleted, bool OnlyDeleted) {
    // The list is replaced first, so an unreadable drive or a folder that is too deep ends up with
    // an empty list rather than none.
    Children = std::make_shared<TItemList>();
    TExfatDrive* drive = ExDrive();
    if (!drive || !drive->Readable() || Depth() >= kMaxExfatDepth) return;
    const bool deleted = (ItemFlags & kItemDeleted) != 0;
    // The virtual folders hold the root, which has no stream entry of its own: its FAT chain
    // gives its length.
    const StreamPlace place = IsVirtual() ? StreamPlace{drive->Layout.rootCluster, 0, 0, false, false} : Place(deleted);
    std::string cut;
    const DirectoryContents contents = drive->ReadDirectory(place, IncludeDeleted, &cut);
    if (!cut.empty()) Drive->Context().Log("exFAT folder " + GetPath(nullptr) + ": " + cut, 3);
    for (const auto& p : contents.problems)
        Drive->Context().Log(drive->PlaceText(p.position) + "exFAT folder " + GetPath(nullptr) + ": " + p.what, 3);
    for (const EntrySet& listed : contents.sets) {
        // What a deleted folder holds is as gone as the folder, whatever its own bits say.
        EntrySet set = listed;
        if (deleted) set.inUse = false;
        if (set.folder()) {
            // A folder that leads back to this one or one above would make the tree endless.
            bool loops = false;
            for (const TCustomDirectory* p = this; p && !loops; p = p->Parent) {
                const auto* d = dynamic_cast<const TExfatDirectory*>(p);
                // Virtual folders compare as the root cluster, and ancestors that are not exFAT
                // folders compare as 0.
                const std::uint32_t first = d && d->IsVirtual() ? drive->Layout.rootCluster : d ? d->FirstCluster : 0;
                loops = first == set.firstCluster;
            }
            if (loops) {
                Drive->Context().Log(drive->PlaceText(set.position) + "exFAT folder " + set.name +
                                         " leads back to a folder above it; left out",
                                     3);
                continue;
            }
            auto folder = std::make_unique<TExfatDirectory>();
            folder->Take(set);
            folder->Name = set.name;
            folder->Drive = Drive;
            folder->Parent = this;
            if (!set.inUse) {
                folder->ItemFlags = kItemDeleted;
                // A deleted folder is rated poor when its first cluster is marked in use.
                folder->Condition = drive->ClusterInUse(set.firstCluster) ? kConditionPoor : kConditionGood;
            }
            Children->push_back(std::move(folder));
        } else {
            // OnlyDeleted drops only live files; live folders stay so that deleted files inside
            // them can still be reached.
            if (IncludeDeleted && OnlyDeleted && set.inUse) continue;
            auto file = std::make_unique<TExfatFile>();
            file->Take(set);
            file->Name = set.name;
            // Size is capped at UINT32_MAX, while DataLength keeps the full length.
            file->Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(set.dataLength, UINT32_MAX));
            file->Drive = Drive;
            file->Parent = this;
            if (!set.inUse) {
                file->ItemFlags = kItemDeleted;
                // As for FAT: good when its first cluster is free; a file without clusters too.
                const bool taken = set.dataLength != 0 && drive->ClusterInUse(set.firstCluster);
                file->Condition = taken ? kConditionPoor : kConditionGood;
            }
            Children->push_back(std::move(file));
        }
    }
}

bool TExfatDirectory::HasSubfolders(bool IncludeDeleted) {
    if (Children) {
        for (const auto& c : *Children)
            if (c->IsFolder()) return true;
        return false;
    }
    // Reading with OnlyDeleted does not change the answer, since folders are never dropped by it.
    ReadChildren(IncludeDeleted, true);
    const bool any = HasChildFolders();
    ForgetChildren();
    return any;
}

bool TExfatDirectory::HasChildFolders() {
    if (!Children) return false;
    for (const auto& c : *Children)
        if (c->IsFolder()) return true;
    return false;
}

bool TExfatDirectory::ForEach(const ExfatVisit& Visit, bool IncludeDeleted, bool Recursive, bool OnlyDeleted) {
    // The set is shared across the whole recursion so that each first cluster is entered once,
    // which ends loops and skips folders sharing a cluster.
    std::set<std::uint32_t> entered;
    return ForEach(Visit, IncludeDeleted, Recursive, OnlyDeleted, entered);
}

bool TExfatDirectory::ForEach(const ExfatVisit& Visit, bool IncludeDeleted, bool Recursive, bool OnlyDeleted,
                              std::set<std::uint32_t>& Entered) {
    // True when this call loaded the children, and only then are they forgotten at the end. A
    // false from Visit stops the whole walk and is returned up.
    const bool loaded = !Children;
    if (loaded) ReadChildren(IncludeDeleted, OnlyDeleted);
    bool r = true;
    for (const auto& child : *Children) {
        r = Visit(*child);
        if (!r) break;
        if (Recursive)
            if (auto* sub = ExfatFolderOf(child.get()); sub && Entered.insert(sub->FirstCluster).second) {
                r = sub->ForEach(Visit, IncludeDeleted, Recursive, OnlyDeleted, Entered);
                if (!r) break;
            }
    }
    if (loaded) ForgetChildren();
    return r;
}

void TExfatDirectory::ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) {
    // Expanded stops a node from being filled twice.
    if (!Node || !Node->Data() || Expanded) return;
    Tree.BeginUpdate();
    try {
        if (!Children) ReadChildren(DeletedMode, true);
        for (const auto& child : *Children) {
            auto* folder = ExfatFolderOf(child.get());
            if (!folder) continue;
            const int image = (folder->ItemFlags & kItemDeleted) ? kImageDeletedFolder : kImageFolder;
            // HasSubfolders may read each child's directory to decide whether the node gets an
            // expander.
            Tree.AddNode(Node, folder->Name, folder, image, image, folder->HasSubfolders(DeletedMode));
        }
        Tree.SortChildren(Node, true);
        Expanded = true;
    } catch (const std::exception& e) {
        Drive->Context().ShowMessageBox(MessageKind::Error, "Error", std::string("Error: ") + e.what());
    }
    // Runs after the catch, so EndUpdate follows BeginUpdate even when reading throws.
    Tree.EndUpdate();
}

void TExfatDirectory::FillListView(ListSink& ListView, bool DeletedMode) {
    ListView.Clear();
    if (!Children) ReadChildren(DeletedMode, true);
    if (!Children) return;
    FillItemRows(ListView, *Children, fillRow);
}

void TExfatDirectory::UpdateListItem(ListItem& Item) {
    Item.SetCaption(Name);
    Item.SetSubItem(0, "");
    // Clears the size column and refreshes the cluster column; the other columns keep their texts.
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

void TExfatFile::UpdateListItem(ListItem& Item) {
    Item.SetCaption(Name);
    Item.SetSubItem(0, std::to_string(DataLength));
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

std::int32_t TExfatDirectory::CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) {
    const bool f1 = isFolder(Item1), f2 = isFolder(Item2);
    // Folders sort before files. Column 0 compares captions, and column N compares sub-item N-1.
    if (f1 != f2) return f1 ? -1 : 1;
    const std::string a = Column == 0 ? Item1.Caption() : Item1.SubItem(Column - 1);
    const std::string b = Column == 0 ? Item2.Caption() : Item2.SubItem(Column - 1);
    return fat::CompareColumnTexts(Column, a, b);
}

}  // namespace tarvik
