#include "ui/fat/TreeSinkAdapter.h"

#include <QCollator>
#include <QTreeWidget>

#include <algorithm>

namespace tarvik::ui {

TreeNodeItem::TreeNodeItem(const std::string& text, TItem* data, const std::vector<QIcon>* icons)
    : QTreeWidgetItem(kType), data_(data), icons_(icons) {
    setText(0, QString::fromStdString(text));
}

TreeNode* TreeNodeItem::Parent() const { return nodeOf(parent()); }

TreeNode* TreeNodeItem::Child(std::size_t Index) const {
    return Index < std::size_t(childCount()) ? nodeOf(child(int(Index))) : nullptr;
}

bool TreeNodeItem::HasChildren() const {
    return childCount() > 0 || childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TreeNodeItem::SetHasChildren(bool HasChildren) {
    setChildIndicatorPolicy(HasChildren ? QTreeWidgetItem::ShowIndicator
                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TreeNodeItem::SetImages(int Image, int SelectedImage) {
    image_ = Image;
    selectedImage_ = SelectedImage;
    showSelected(isSelected());
}

void TreeNodeItem::showSelected(bool selected) {
    const int i = selected ? selectedImage_ : image_;
    if (i >= 0 && i < int(icons_->size())) setIcon(0, (*icons_)[std::size_t(i)]);
}

TreeNodeItem* nodeOf(QTreeWidgetItem* item) {
    return item && item->type() == TreeNodeItem::kType ? static_cast<TreeNodeItem*>(item) : nullptr;
}

namespace {

// The engine hands the sink back only the nodes the sink made.
TreeNodeItem* ownNode(TreeNode* node) { return static_cast<TreeNodeItem*>(node); }

}  // namespace

void TreeSinkAdapter::BeginUpdate() {
    if (updateDepth_++ == 0) tree_.setUpdatesEnabled(false);
}

void TreeSinkAdapter::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0) tree_.setUpdatesEnabled(true);
}

TreeNode* TreeSinkAdapter::AddNode(TreeNode* Parent, const std::string& Text, TItem* Data, int Image,
                                   int SelectedImage, bool HasChildren) {
    auto* node = new TreeNodeItem(Text, Data, &icons_);
    node->SetImages(Image, SelectedImage);
    node->SetHasChildren(HasChildren);
    if (auto* parent = ownNode(Parent))
        parent->addChild(node);
    else
        tree_.addTopLevelItem(node);
    return node;
}

std::size_t TreeSinkAdapter::TopCount() const { return std::size_t(tree_.topLevelItemCount()); }

TreeNode* TreeSinkAdapter::Top(std::size_t Index) const {
    return Index < TopCount() ? nodeOf(tree_.topLevelItem(int(Index))) : nullptr;
}

TreeNode* TreeSinkAdapter::FindChild(TreeNode* Parent, const TItem* Data) const {
    auto* parent = ownNode(Parent);
    const int count = parent ? parent->childCount() : tree_.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        TreeNodeItem* node = nodeOf(parent ? parent->child(i) : tree_.topLevelItem(i));
        if (node && node->Data() == Data) return node;
    }
    return nullptr;
}

void TreeSinkAdapter::SortChildren(TreeNode* Node, bool Recursive) {
    auto* parent = ownNode(Node);
    if (!parent) return;
    QCollator collator;  // the locale's order, as the desktop sorts names
    // Numbers by their value, as the list sorts them: "cluster 3" before "cluster 2786".
    collator.setNumericMode(true);
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return collator.compare(a->text(0), b->text(0)) < 0;
    });
    parent->addChildren(children);
    if (Recursive)
        for (QTreeWidgetItem* child : children) SortChildren(nodeOf(child), true);
}

void TreeSinkAdapter::DeleteChildren(TreeNode* Node) {
    if (auto* parent = ownNode(Node)) {
        qDeleteAll(parent->takeChildren());
        return;
    }
    tree_.clear();
}

}  // namespace tarvik::ui
