// Tree and list views held in memory: the sinks of the command line and the tests. They keep
// what the folders put in them, sort like the browser does (the folder's CompareItems in the
// chosen column and direction) and let the caller select rows.
#pragma once

#include "ports/ItemViews.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvik {

// A tree node that owns its children and holds a plain pointer back to its parent (null at the top
// level) and to its item, which it does not own.
class MemoryTreeNode : public TreeNode {
public:
    MemoryTreeNode(MemoryTreeNode* parent, std::string text, TItem* data, int image, int selected, bool hasChildren)
        : parent_(parent), text_(std::move(text)), data_(data), image_(image), selected_(selected),
          hasChildren_(hasChildren) {}

    TItem* Data() const override { return data_; }
    std::string Text() const override { return text_; }
    void SetText(const std::string& Text) override { text_ = Text; }
    TreeNode* Parent() const override { return parent_; }
    std::size_t ChildCount() const override { return children_.size(); }
    TreeNode* Child(std::size_t Index) const override;
    // A node also reports children when it was flagged as having some, even before any are added;
    // clearing the flag does not hide children it already has.
    bool HasChildren() const override { return hasChildren_ || !children_.empty(); }
    void SetHasChildren(bool HasChildren) override { hasChildren_ = HasChildren; }
    int ImageIndex() const override { return image_; }
    int SelectedIndex() const override { return selected_; }
    void SetImages(int Image, int SelectedImage) override {
        image_ = Image;
        selected_ = SelectedImage;
    }
    bool IsExpanded() const override { return expanded_; }
    // This setter is not part of the tree interface; a node starts collapsed.
    void SetExpanded(bool expanded) { expanded_ = expanded; }

    // Gives the tree's listOf direct access to the owning list for adding, sorting and clearing.
    std::vector<std::unique_ptr<MemoryTreeNode>>& children() { return children_; }

private:
    // Stays valid for the node's life, because a parent owns its children.
    MemoryTreeNode* parent_;
    std::string text_;
    // Not owned: the caller keeps the item alive for as long as the node refers to it.
    TItem* data_;
    int image_;
    int selected_;
    bool hasChildren_;
    bool expanded_ = false;
    std::vector<std::unique_ptr<MemoryTreeNode>> children_;
};

// A tree that owns its top-level nodes in top_. Every operation reaches its list through listOf.
class MemoryTree : public TreeSink {
public:
    // Update calls only count their nesting; nothing is held back while the depth is above 0.
    void BeginUpdate() override { ++updateDepth_; }
    void EndUpdate() override {
        // An unmatched EndUpdate leaves the depth at 0 instead of taking it negative.
        if (updateDepth_ > 0) --updateDepth_;
    }
    TreeNode* AddNode(TreeNode* Parent, const std::string& Text, TItem* Data, int Image, int SelectedImage,
                      bool HasChildren) override;
    std::size_t TopCount() const override { return top_.size(); }
    TreeNode* Top(std::size_t Index) const override;
    TreeNode* FindChild(TreeNode* Parent, const TItem* Data) const override;
    void SortChildren(TreeNode* Node, bool Recursive) override;
    void DeleteChildren(TreeNode* Node) override;

    // Lets a test check that each BeginUpdate was matched by an EndUpdate.
    int UpdateDepth() const { return updateDepth_; }

private:
    std::vector<std::unique_ptr<MemoryTreeNode>>& listOf(TreeNode* parent);
    const std::vector<std::unique_ptr<MemoryTreeNode>>& listOf(TreeNode* parent) const;

    std::vector<std::unique_ptr<MemoryTreeNode>> top_;
    int updateDepth_ = 0;
};

// A row made of a caption, its further column texts, an image, selection and check flags, and an
// item it does not own.
class MemoryListItem : public ListItem {
public:
    // subItems: the columns after the first, which the row's texts will fill: room for them at
    // once, rather than grown one by one (1, 2, 4, 8 texts) per row of a folder of 65,536.
    MemoryListItem(std::string caption, int image, TItem* data, std::size_t subItems = 0)
        : caption_(std::move(caption)), image_(image), data_(data) {
        // Reserving sets capacity only: SubItemCount stays 0 until SetSubItem is called.
        subItems_.reserve(subItems);
    }

    TItem* Data() const override { return data_; }
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& Caption) override { caption_ = Caption; }
    std::size_t SubItemCount() const override { return subItems_.size(); }
    std::string SubItem(std::size_t Index) const override {
        // An index past the texts set so far reads as an empty string, not an error.
        return Index < subItems_.size() ? subItems_[Index] : std::string();
    }
    void SetSubItem(std::size_t Index, const std::string& Text) override;
    int ImageIndex() const override { return image_; }
    void SetImageIndex(int Image) override { image_ = Image; }
    bool Selected() const override { return selected_; }
    void SetSelected(bool Selected) override { selected_ = Selected; }
    bool Checked() const override { return checked_; }
    void SetChecked(bool Checked) override { checked_ = Checked; }

private:
    std::string caption_;
    std::vector<std::string> subItems_;
    int image_;
    TItem* data_;
    bool selected_ = false;
    bool checked_ = false;
};

struct MemoryColumn {
    std::string Caption;
    int Width = 0;
    ColumnAlignment Alignment = ColumnAlignment::Left;
};

// A list that owns its columns and rows. SortColumn, SortAscending and Deleted are plain settings
// for the caller to set before Sort or a fill.
class MemoryList : public ListSink {
public:
    // The browser's sort choice: 0 Name, 1 Size, 2 Date modified, 3 Cluster, 4 Condition, 5 Type.
    std::uint32_t SortColumn = 0;
    // False makes Compare negate each result, which reverses the order.
    bool SortAscending = true;
    bool Deleted = false;  // what DeletedMode answers

    void AddColumn(const std::string& Caption, int Width, ColumnAlignment Alignment) override {
        columns_.push_back({Caption, Width, Alignment});
    }
    void ClearColumns() override { columns_.clear(); }
    std::size_t ColumnCount() const override { return columns_.size(); }
    void BeginUpdate() override { ++updateDepth_; }
    void EndUpdate() override {
        if (updateDepth_ > 0) --updateDepth_;
    }
    // A fill lock counts apart from the update depth, and it too stops at 0.
    void BeginListFill() override { ++fillLock_; }
    void EndListFill() override {
        if (fillLock_ > 0) --fillLock_;
    }
    // Only the rows go; the columns stay. Pointers handed out by AddItem become invalid.
    void Clear() override { items_.clear(); }
    ListItem* AddItem(const std::string& Caption, int Image, TItem* Data) override;
    std::size_t Count() const override { return items_.size(); }
    ListItem* Item(std::size_t Index) const override;
    void Sort() override;
    bool DeletedMode() const override { return Deleted; }

    const std::vector<MemoryColumn>& Columns() const { return columns_; }
    // The counters let a test check that Begin and End calls came in pairs.
    int UpdateDepth() const { return updateDepth_; }
    int FillLock() const { return fillLock_; }
    // The browser's compare handler: equal when either row has no item or the item no parent.
    std::int32_t Compare(ListItem& a, ListItem& b) const;

private:
    std::vector<MemoryColumn> columns_;
    // Rows are held through owning pointers, so a sort moves the pointers and the ListItem
    // pointers handed out still point at the same rows.
    std::vector<std::unique_ptr<MemoryListItem>> items_;
    int updateDepth_ = 0;
    int fillLock_ = 0;
};

}  // namespace tarvik
