// The FAT drive and folders in the browser's views: the four top nodes, child-folder nodes,
// the list's columns and rows, and the order of the rows.
#include "devices/FolderListing.h"
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/ListCompare.h"
#include "fat/ListRow.h"
#include "ports/EngineContext.h"

#include <exception>

namespace tarvik {

namespace {

// One row's texts: caption, then Size, Date modified, Cluster, Condition, Type.
void fillRow(ListItem& row, TItem& item) {
    // ListRowOf may give no values for an item; the row is then left exactly as it was handed in.
    const auto values = ListRowOf(item);
    if (!values) return;
    row.SetCaption(values->Name);
    // Four images cover the two kinds of item, folder and file, each live or deleted.
    row.SetImageIndex(values->Folder ? (values->Deleted ? kImageDeletedFolder : kImageFolder)
                                     : (values->Deleted ? kImageDeletedFile : kImageFile));
    // Sub-item 0 is the Size column, left blank for folders because a folder entry's size is not
    // shown.
    row.SetSubItem(0, values->Folder ? std::string() : UIntToText(values->Size));
    // A date of 0 is none (the items of the lost-data search have none): no "00.00.1980".
    row.SetSubItem(1, values->Date == 0 ? std::string() : FatDateTimeToText(values->Time, values->Date));
    row.SetSubItem(2, std::to_string(values->Cluster));
    row.SetSubItem(3, values->Condition);
    row.SetSubItem(4, values->Type);
}

// A row without attached data counts as a file, so it sorts after the folders.
bool isFolder(const ListItem& row) { return row.Data() && row.Data()->IsFolder(); }

}  // namespace

void TFATdrive::FillTree(TreeSink& Tree) {
    auto* root = FatFolderOf(RootFolder.get());
    auto* lost = LostFolder.get();
    auto* searched = SearchedFolder.get();
    // All four top nodes or none: if any of the four folders is missing, the tree stays empty.
    if (!root || !DeletedFolder || !lost || !searched) return;
    Tree.AddNode(nullptr, "Root", root, kImageFolder, kImageFolder, root->HasSubfolders(false));
    // Root and Deleted both stand on the root folder; the flag passed to HasSubfolders decides
    // whether deleted or live child folders give the node its expand button.
    Tree.AddNode(nullptr, "Deleted", DeletedFolder.get(), kImageDeletedNode, kImageDeletedNode,
                 root->HasSubfolders(true));
    Tree.AddNode(nullptr, "Lost", lost, kImageLostNode, kImageLostNode, lost->HasChildFolders());
    Tree.AddNode(nullptr, "Searched", searched, kImageSearchedNode, kImageSearchedNode, searched->HasChildFolders());
}

void TFATdrive::SetupColumns(ListSink& ListView) { AddItemColumns(ListView); }

void TFATDirectory::ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) {
    // Expanded is set only after a successful fill, so a node whose children threw an error is
    // read again on the next expansion.
    if (!Node || !Node->Data() || Expanded) return;
    Tree.BeginUpdate();
    try {
        // Children is read once and kept, so FillListView and ExpandNode share the same list.
        if (!Children) ReadChildren(DeletedMode, true);
        if (Children) {
            for (const auto& child : *Children) {
                auto* folder = FatFolderOf(child.get());
                if (!folder) continue;
                const bool deleted = (folder->ItemFlags & kItemDeleted) != 0;
                const int image = deleted ? kImageDeletedFolder : kImageFolder;
                // Deleted folders go through DisplayName, while live folders show their stored
                // Name unchanged.
                const std::string text = deleted ? DisplayName(*folder) : folder->Name;
                Tree.AddNode(Node, text, folder, image, image, folder->HasSubfolders(DeletedMode));
            }
        }
        Tree.SortChildren(Node, true);
        Expanded = true;
    } catch (const std::exception& e) {
        Drive->Context().ShowMessageBox(MessageKind::Error, "Error", std::string("Error: ") + e.what());
    }
    // Reached after the catch as well, so the tree never stays locked in update mode after a
    // std::exception.
    Tree.EndUpdate();
}

void TFATDirectory::FillListView(ListSink& ListView, bool DeletedMode) {
    // The list is cleared first, so a folder whose children cannot be read shows an empty list
    // rather than the previous folder's rows.
    ListView.Clear();
    if (!Children) ReadChildren(DeletedMode, true);
    if (!Children) return;
    FillItemRows(ListView, *Children, fillRow);
}

// Only the caption, Size and Cluster columns are refreshed; the date, condition and type columns
// keep their texts.
void TFATDirectory::UpdateListItem(ListItem& Item) {
    Item.SetCaption(DisplayName(*this));
    Item.SetSubItem(0, "");
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

void TFATFile::UpdateListItem(ListItem& Item) {
    Item.SetCaption(DisplayName(*this));
    Item.SetSubItem(0, UIntToText(Size));
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

std::int32_t TFATDirectory::CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) {
    const bool folder1 = isFolder(Item1), folder2 = isFolder(Item2);
    // Folders come before files whatever the column, and only items of the same kind are compared
    // by text.
    if (folder1 != folder2) return folder1 ? -1 : 1;
    if (Column == 0) return fat::CompareColumnTexts(0, Item1.Caption(), Item2.Caption());
    // Sub-items start at the Size column, so list column n reads sub-item n-1: column 3 (Cluster)
    // compares SubItem(2).
    return fat::CompareColumnTexts(Column, Item1.SubItem(Column - 1), Item2.SubItem(Column - 1));
}

}  // namespace tarvik
