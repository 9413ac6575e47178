// The browser's folder tree as the engine's tree sink: a QTreeWidget whose items are also
// the engine's tree nodes, so a node lives exactly as long as its row in the tree.
#pragma once

#include "ports/ItemViews.h"

#include <QIcon>
#include <QTreeWidgetItem>

#include <vector>

class QTreeWidget;

namespace tarvik::ui {

class TreeNodeItem : public QTreeWidgetItem, public TreeNode {
public:
    // The item type of the tree's rows that are nodes, as Qt tells its item kinds apart.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    TreeNodeItem(const std::string& text, TItem* data, const std::vector<QIcon>* icons);

    TItem* Data() const override { return data_; }
    std::string Text() const override { return text(0).toStdString(); }
    void SetText(const std::string& Text) override { setText(0, QString::fromStdString(Text)); }
    TreeNode* Parent() const override;
    std::size_t ChildCount() const override { return std::size_t(childCount()); }
    TreeNode* Child(std::size_t Index) const override;
    bool HasChildren() const override;
    void SetHasChildren(bool HasChildren) override;
    int ImageIndex() const override { return image_; }
    int SelectedIndex() const override { return selectedImage_; }
    void SetImages(int Image, int SelectedImage) override;
    bool IsExpanded() const override { return isExpanded(); }

    // Shows the selected image while the node is current.
    void showSelected(bool selected);

private:
    TItem* data_;
    const std::vector<QIcon>* icons_;
    int image_ = 0;
    int selectedImage_ = 0;
};

// The node of a tree row, null for none.
TreeNodeItem* nodeOf(QTreeWidgetItem* item);

class TreeSinkAdapter : public TreeSink {
public:
    explicit TreeSinkAdapter(QTreeWidget& tree) : tree_(tree) {}
    void setIcons(std::vector<QIcon> icons) { icons_ = std::move(icons); }

    void BeginUpdate() override;
    void EndUpdate() override;
    TreeNode* AddNode(TreeNode* Parent, const std::string& Text, TItem* Data, int Image, int SelectedImage,
                      bool HasChildren) override;
    std::size_t TopCount() const override;
    TreeNode* Top(std::size_t Index) const override;
    TreeNode* FindChild(TreeNode* Parent, const TItem* Data) const override;
    void SortChildren(TreeNode* Node, bool Recursive) override;
    void DeleteChildren(TreeNode* Node) override;

private:
    QTreeWidget& tree_;
    std::vector<QIcon> icons_;
    int updateDepth_ = 0;
};

}  // namespace tarvik::ui
