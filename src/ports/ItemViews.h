// The views that drives and folders fill: the browser's tree (nodes that point at folders)
// and its list (rows that point at files and folders). The GUI adapts them to its widgets,
// the command line and the tests to their own sinks (devices/MemoryViews.h).
//
// Nodes and rows never own the item they point at: the drive owns its folders and files.
// Node and row objects belong to their sink and stay valid until the sink deletes them
// (DeleteChildren, Clear, or the sink's own end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvik {

class TItem;  // devices/CustomItems.h: a TCustomFile or a TCustomDirectory

// Indexes into the browser's image lists (the small and the large list hold the same
// pictures in this order).
inline constexpr int kImageFolder = 0;
inline constexpr int kImageFolderOpen = 1;
inline constexpr int kImageDeletedNode = 2;
inline constexpr int kImageLostNode = 3;
inline constexpr int kImageSearchedNode = 4;
inline constexpr int kImageFile = 5;
inline constexpr int kImageDeletedFolder = 6;
inline constexpr int kImageDeletedFolderOpen = 7;
inline constexpr int kImageDeletedFile = 8;

// One node of the tree.
class TreeNode {
public:
    virtual ~TreeNode() = default;

    // The folder the node shows, or null.
    virtual TItem* Data() const = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& Text) = 0;
    // Null for a top-level node.
    virtual TreeNode* Parent() const = 0;
    virtual std::size_t ChildCount() const = 0;
    virtual TreeNode* Child(std::size_t Index) const = 0;
    // The plus sign: the node may have children that are not added yet.
    virtual bool HasChildren() const = 0;
    virtual void SetHasChildren(bool HasChildren) = 0;
    virtual int ImageIndex() const = 0;
    virtual int SelectedIndex() const = 0;
    virtual void SetImages(int Image, int SelectedImage) = 0;
    virtual bool IsExpanded() const = 0;
};

// The tree view: adds and finds nodes.
class TreeSink {
public:
    virtual ~TreeSink() = default;

    // Brackets a batch of changes; the view redraws once at the end. Pairs nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Adds a collapsed node as the last child of Parent (null: a top-level node).
    virtual TreeNode* AddNode(TreeNode* Parent, const std::string& Text, TItem* Data, int Image,
                              int SelectedImage, bool HasChildren) = 0;
    // Top-level nodes in order.
    virtual std::size_t TopCount() const = 0;
    virtual TreeNode* Top(std::size_t Index) const = 0;
    // The first child of Parent (null: among the top-level nodes) whose Data is Data; null
    // when there is none.
    virtual TreeNode* FindChild(TreeNode* Parent, const TItem* Data) const = 0;
    // Orders the children of Node by their text, alphabetically as the platform's
    // locale-aware comparison does; Recursive orders every level below as well.
    virtual void SortChildren(TreeNode* Node, bool Recursive) = 0;
    // Deletes every node below Node (null: the whole tree).
    virtual void DeleteChildren(TreeNode* Node) = 0;
};

// One row of the list.
class ListItem {
public:
    virtual ~ListItem() = default;

    // The file or folder the row shows, or null.
    virtual TItem* Data() const = 0;
    // The text of the first column.
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& Caption) = 0;
    // The texts of columns 1, 2, ...: sub-item 0 is column 1. A missing one reads as empty;
    // setting one past the end adds empty ones before it.
    virtual std::size_t SubItemCount() const = 0;
    virtual std::string SubItem(std::size_t Index) const = 0;
    virtual void SetSubItem(std::size_t Index, const std::string& Text) = 0;
    virtual int ImageIndex() const = 0;
    virtual void SetImageIndex(int Image) = 0;
    virtual bool Selected() const = 0;
    virtual void SetSelected(bool Selected) = 0;
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool Checked) = 0;
};

enum class ColumnAlignment { Left, Right, Center };

// The list view: columns, rows, the selection.
class ListSink {
public:
    virtual ~ListSink() = default;

    virtual void AddColumn(const std::string& Caption, int Width, ColumnAlignment Alignment) = 0;
    virtual void ClearColumns() = 0;
    virtual std::size_t ColumnCount() const = 0;

    // Brackets a batch of changes; the view redraws once at the end. Pairs nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Around a whole fill by a folder: the browser keeps its status bar quiet meanwhile.
    virtual void BeginListFill() {}
    virtual void EndListFill() {}

    // Deletes every row (the columns stay).
    virtual void Clear() = 0;
    // Adds a row at the end with its caption, image and data; sub-items are set afterwards.
    virtual ListItem* AddItem(const std::string& Caption, int Image, TItem* Data) = 0;
    virtual std::size_t Count() const = 0;
    virtual ListItem* Item(std::size_t Index) const = 0;
    // Orders the rows by the browser's sort column and direction, through the CompareItems
    // of the folder that holds the first row's item.
    virtual void Sort() = 0;

    // True when the rows come from the Deleted folder or a folder below it: saving then
    // reads clusters consecutively by default.
    virtual bool DeletedMode() const = 0;
};

}  // namespace tarvik
