// The FAT drive and folders in the browser's views: the four top nodes, child-folder nodes,
// the list's columns and rows, and the order of the rows.
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/ListCompare.h"
#include "ports/CurrentDialogs.h"

#include <exception>

namespace tarvik {

namespace {

std::string typeName(const std::string& name, std::uint32_t attributes) {
    std::string type;
    GetShellTypeName(name, attributes, type);
    return type;
}

// One row's texts: caption, then Size, Date modified, Cluster, Condition, Type.
void fillRow(ListItem& row, TItem& item) {
    if (auto* folder = dynamic_cast<TFATDirectory*>(&item)) {
        row.SetCaption(DisplayName(folder->Name));
        row.SetImageIndex((folder->ItemFlags & kItemDeleted) ? kImageDeletedFolder : kImageFolder);
        row.SetSubItem(0, "");
        row.SetSubItem(1, FatDateTimeToText(folder->Time, folder->Date));
        row.SetSubItem(2, std::to_string(folder->FirstCluster));
        row.SetSubItem(3, ConditionText(folder->ItemFlags, folder->Condition));
        row.SetSubItem(4, typeName(folder->Name, kAttrDirectory));
    } else if (auto* file = dynamic_cast<TFATFile*>(&item)) {
        row.SetCaption(DisplayName(file->Name));
        row.SetImageIndex((file->ItemFlags & kItemDeleted) ? kImageDeletedFile : kImageFile);
        row.SetSubItem(0, UIntToText(file->Size));
        row.SetSubItem(1, FatDateTimeToText(file->Time, file->Date));
        row.SetSubItem(2, std::to_string(file->FirstCluster));
        row.SetSubItem(3, ConditionText(file->ItemFlags, file->Condition));
        row.SetSubItem(4, typeName(file->Name, 0x80));
    }
}

bool isFolder(const ListItem& row) { return dynamic_cast<const TCustomDirectory*>(row.Data()) != nullptr; }

}  // namespace

void TFATdrive::FillTree(TreeSink& Tree) {
    auto* root = static_cast<TFATDirectory*>(RootFolder.get());
    auto* lost = LostFolder.get();
    auto* searched = SearchedFolder.get();
    if (!root || !DeletedFolder || !lost || !searched) return;
    Tree.AddNode(nullptr, "Root", root, kImageFolder, kImageFolder, root->HasSubfolders(false));
    Tree.AddNode(nullptr, "Deleted", DeletedFolder.get(), kImageDeletedNode, kImageDeletedNode,
                 root->HasSubfolders(true));
    Tree.AddNode(nullptr, "Lost", lost, kImageLostNode, kImageLostNode, lost->HasChildFolders());
    Tree.AddNode(nullptr, "Searched", searched, kImageSearchedNode, kImageSearchedNode, searched->HasChildFolders());
}

void TFATdrive::SetupColumns(ListSink& ListView) {
    static constexpr struct {
        const char* caption;
        int width;
    } kColumns[] = {{"Name", 150}, {"Size", 60}, {"Date modified", 100}, {"Cluster", 60}, {"Condition", 60}, {"Type", 100}};
    for (const auto& c : kColumns) ListView.AddColumn(c.caption, c.width, ColumnAlignment::Left);
}

void TFATDirectory::ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) {
    if (!Node || !Node->Data() || Expanded) return;
    Tree.BeginUpdate();
    try {
        if (!Children) ReadChildren(DeletedMode, true);
        if (Children) {
            for (const auto& child : *Children) {
                auto* folder = dynamic_cast<TFATDirectory*>(child.get());
                if (!folder) continue;
                const bool deleted = (folder->ItemFlags & kItemDeleted) != 0;
                const int image = deleted ? kImageDeletedFolder : kImageFolder;
                const std::string text = deleted ? DisplayName(folder->Name) : folder->Name;
                Tree.AddNode(Node, text, folder, image, image, folder->HasSubfolders(DeletedMode));
            }
        }
        Tree.SortChildren(Node, true);
        Expanded = true;
    } catch (const std::exception& e) {
        ShowMessageBox(MessageKind::Error, "Error", std::string("Error: ") + e.what());
    }
    Tree.EndUpdate();
}

void TFATDirectory::FillListView(ListSink& ListView, bool DeletedMode) {
    ListView.Clear();
    if (!Children) ReadChildren(DeletedMode, true);
    if (!Children) return;
    ListView.BeginListFill();
    ListView.BeginUpdate();
    for (const auto& child : *Children) {
        ListItem* row = ListView.AddItem("", kImageFile, child.get());
        if (row) fillRow(*row, *child);
    }
    ListView.Sort();
    ListView.EndUpdate();
    ListView.EndListFill();
}

void TFATDirectory::UpdateListItem(ListItem& Item) {
    Item.SetCaption(DisplayName(Name));
    Item.SetSubItem(0, "");
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

void TFATFile::UpdateListItem(ListItem& Item) {
    Item.SetCaption(DisplayName(Name));
    Item.SetSubItem(0, UIntToText(Size));
    Item.SetSubItem(2, std::to_string(FirstCluster));
}

std::int32_t TFATDirectory::CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) {
    const bool folder1 = isFolder(Item1), folder2 = isFolder(Item2);
    if (folder1 != folder2) return folder1 ? -1 : 1;
    if (Column == 0) return fat::CompareColumnTexts(0, Item1.Caption(), Item2.Caption());
    return fat::CompareColumnTexts(Column, Item1.SubItem(Column - 1), Item2.SubItem(Column - 1));
}

}  // namespace tarvik
