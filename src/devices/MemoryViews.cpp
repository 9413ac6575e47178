// The in-memory tree and list.
#include "devices/MemoryViews.h"

#include "devices/CustomItems.h"

#include <algorithm>

namespace tarvik {

// An index past the end gives nullptr; with three children, Child(3) is null.
TreeNode* MemoryTreeNode::Child(std::size_t Index) const {
    return Index < children_.size() ? children_[Index].get() : nullptr;
}

// A null parent stands for the top level, so adding, finding, sorting and deleting share one code
// path. A non-null parent must be a node this tree made, since it is cast without a check.
std::vector<std::unique_ptr<MemoryTreeNode>>& MemoryTree::listOf(TreeNode* parent) {
    return parent ? static_cast<MemoryTreeNode*>(parent)->children() : top_;
}

const std::vector<std::unique_ptr<MemoryTreeNode>>& MemoryTree::listOf(TreeNode* parent) const {
    return parent ? static_cast<MemoryTreeNode*>(parent)->children() : top_;
}

TreeNode* MemoryTree::AddNode(TreeNode* Parent, const std::string& Text, TItem* Data, int Image, int SelectedImage,
                              bool HasChildren) {
    // The parent list takes ownership of the node. The pointer handed back stays valid through
    // sorting, which moves only the owning pointers, until the parent's children are deleted.
    auto node = std::make_unique<MemoryTreeNode>(static_cast<MemoryTreeNode*>(Parent), Text, Data, Image,
                                                 SelectedImage, HasChildren);
    TreeNode* added = node.get();
    listOf(Parent).push_back(std::move(node));
    return added;
}

TreeNode* MemoryTree::Top(std::size_t Index) const { return Index < top_.size() ? top_[Index].get() : nullptr; }

// Only one level is searched. Items are compared by pointer, not by text, and the first match
// wins.
TreeNode* MemoryTree::FindChild(TreeNode* Parent, const TItem* Data) const {
    for (const auto& node : listOf(Parent))
        if (node->Data() == Data) return node.get();
    return nullptr;
}

void MemoryTree::SortChildren(TreeNode* Node, bool Recursive) {
    auto& list = listOf(Node);
    // Texts are compared byte by byte, so "B" comes before "a"; equal texts keep the order in
    // which they were added.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->Text() < b->Text(); });
    // Each level is sorted before its children's lists are.
    if (Recursive)
        for (auto& child : list) SortChildren(child.get(), true);
}

// Each child owns its own children, so the whole subtree below Node is freed; Node itself stays.
// With null, the whole tree is emptied.
void MemoryTree::DeleteChildren(TreeNode* Node) { listOf(Node).clear(); }

void MemoryListItem::SetSubItem(std::size_t Index, const std::string& Text) {
    // The list grows to fit: setting index 3 on a row with no texts gives four texts, the first
    // three empty.
    if (Index >= subItems_.size()) subItems_.resize(Index + 1);
    subItems_[Index] = Text;
}

ListItem* MemoryList::AddItem(const std::string& Caption, int Image, TItem* Data) {
    // The first column shows the caption, so the row reserves room for one text fewer than there
    // are columns, or none when there are no columns.
    items_.push_back(std::make_unique<MemoryListItem>(Caption, Image, Data, columns_.empty() ? 0 : columns_.size() - 1));
    return items_.back().get();
}

ListItem* MemoryList::Item(std::size_t Index) const {
    return Index < items_.size() ? items_[Index].get() : nullptr;
}

std::int32_t MemoryList::Compare(ListItem& a, ListItem& b) const {
    if (!a.Data() || !b.Data()) return 0;
    // The folder is taken from a's item only.
    TCustomDirectory* parent = a.Data()->Parent;
    if (!parent) return 0;
    const std::int32_t r = parent->CompareItems(a, b, SortColumn);
    // A descending sort just negates the folder's answer.
    return SortAscending ? r : -r;
}

void MemoryList::Sort() {
    // Rows that compare equal, such as those without items, keep their added order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const auto& a, const auto& b) { return Compare(*a, *b) < 0; });
}

}  // namespace tarvik
