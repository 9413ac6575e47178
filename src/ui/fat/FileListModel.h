// The browser's file list as a Qt model that is also the engine's list sink: rows that point
// at files and folders, the columns the drive sets up, the sort through the folder's
// CompareItems, and the selection held by one selection model that every view shares.
#pragma once

#include "ports/ItemViews.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>

#include <functional>
#include <memory>
#include <vector>

namespace tarvik::ui {

class FileListModel;

// One row: the caption, the texts of the other columns, the image and the item.
class FileListRow : public ListItem {
public:
    FileListRow(FileListModel& model, std::string caption, int image, TItem* data)
        : model_(model), caption_(std::move(caption)), image_(image), data_(data) {}

    TItem* Data() const override { return data_; }
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& Caption) override;
    std::size_t SubItemCount() const override { return subItems_.size(); }
    std::string SubItem(std::size_t Index) const override;
    void SetSubItem(std::size_t Index, const std::string& Text) override;
    int ImageIndex() const override { return image_; }
    void SetImageIndex(int Image) override;
    bool Selected() const override;
    void SetSelected(bool Selected) override;
    bool Checked() const override { return checked_; }
    void SetChecked(bool Checked) override { checked_ = Checked; }

    int row() const { return row_; }

private:
    friend class FileListModel;
    void changed();

    FileListModel& model_;
    std::string caption_;
    std::vector<std::string> subItems_;
    int image_;
    TItem* data_;
    bool checked_ = false;
    int row_ = 0;
};

class FileListModel : public QAbstractTableModel, public ListSink {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    // The pictures by image index, small (lists) and large (icon view).
    void setIcons(std::vector<QIcon> icons) { icons_ = std::move(icons); }
    QItemSelectionModel* selection() { return &selection_; }
    FileListRow* rowAt(int row) const;
    std::vector<FileListRow*> selectedRows() const;
    int selectedCount() const;

    // The browser's sort state and its comparison; null compare keeps the order.
    using Compare = std::function<std::int32_t(ListItem&, ListItem&)>;
    void setCompare(Compare compare) { compare_ = std::move(compare); }
    // The Deleted-branch flag of the folder being shown.
    void setDeletedMode(bool deleted) { deletedMode_ = deleted; }
    // Called when the user ends an in-place edit of a caption: true keeps the new text.
    std::function<bool(FileListRow&, const std::string&)> onRenamed;
    // Around a folder's fill.
    std::function<void()> onBeginFill, onEndFill;
    // Reports the number of BeginUpdate calls whose EndUpdate is pending, for tests.
    int updateDepth() const { return updateDepth_; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // ListSink
    void AddColumn(const std::string& Caption, int Width, ColumnAlignment Alignment) override;
    void ClearColumns() override;
    std::size_t ColumnCount() const override { return columns_.size(); }
    void BeginUpdate() override;
    void EndUpdate() override;
    void BeginListFill() override;
    void EndListFill() override;
    void Clear() override;
    ListItem* AddItem(const std::string& Caption, int Image, TItem* Data) override;
    std::size_t Count() const override { return rows_.size(); }
    ListItem* Item(std::size_t Index) const override;
    void Sort() override;
    bool DeletedMode() const override { return deletedMode_; }

    struct Column {
        QString caption;
        int width;
        ColumnAlignment alignment;
    };
    const std::vector<Column>& columns() const { return columns_; }

signals:
    // The columns changed: the details view takes their widths.
    void columnsChanged();

private:
    friend class FileListRow;
    void rowChanged(const FileListRow& row);
    void flushAdded();

    std::vector<std::unique_ptr<FileListRow>> rows_;
    std::vector<Column> columns_;
    std::vector<QIcon> icons_;
    QItemSelectionModel selection_;
    Compare compare_;
    bool deletedMode_ = false;
    int updateDepth_ = 0;
    int shownRows_ = 0;  // rows the views know of; rows added inside an update come at its end
};

}  // namespace tarvik::ui
