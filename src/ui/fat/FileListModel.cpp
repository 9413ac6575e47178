#include "ui/fat/FileListModel.h"

#include <algorithm>
#include <unordered_map>

namespace tarvik::ui {

void FileListRow::SetCaption(const std::string& Caption) {
    caption_ = Caption;
    changed();
}

std::string FileListRow::SubItem(std::size_t Index) const {
    return Index < subItems_.size() ? subItems_[Index] : std::string();
}

void FileListRow::SetSubItem(std::size_t Index, const std::string& Text) {
    if (Index >= subItems_.size()) subItems_.resize(Index + 1);
    subItems_[Index] = Text;
    changed();
}

void FileListRow::SetImageIndex(int Image) {
    image_ = Image;
    changed();
}

bool FileListRow::Selected() const {
    return model_.selection_.isRowSelected(row_, QModelIndex());
}

void FileListRow::SetSelected(bool Selected) {
    model_.flushAdded();  // the selection model only knows rows the views were told of
    const auto flags = (Selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                       QItemSelectionModel::Rows;
    model_.selection_.select(model_.index(row_, 0), flags);
}

void FileListRow::changed() { model_.rowChanged(*this); }

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent), selection_(this) {}

FileListRow* FileListModel::rowAt(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[std::size_t(row)].get() : nullptr;
}

std::vector<FileListRow*> FileListModel::selectedRows() const {
    std::vector<FileListRow*> out;
    for (const auto& r : rows_)
        if (r->row_ < shownRows_ && selection_.isRowSelected(r->row_, QModelIndex())) out.push_back(r.get());
    return out;
}

int FileListModel::selectedCount() const { return int(selection_.selectedRows().size()); }

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(1, int(columns_.size()));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const FileListRow* r = rowAt(index.row());
    if (!r || index.row() >= shownRows_) return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(c == 0 ? r->caption_ : r->SubItem(std::size_t(c - 1)));
    case Qt::DecorationRole:
        if (c == 0 && r->image_ >= 0 && r->image_ < int(icons_.size())) return icons_[std::size_t(r->image_)];
        return {};
    case Qt::TextAlignmentRole:
        if (c < int(columns_.size()) && columns_[std::size_t(c)].alignment != ColumnAlignment::Left)
            return int((columns_[std::size_t(c)].alignment == ColumnAlignment::Right ? Qt::AlignRight : Qt::AlignHCenter) |
                       Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= int(columns_.size())) return {};
    return columns_[std::size_t(section)].caption;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    FileListRow* r = rowAt(index.row());
    if (!r || role != Qt::EditRole || index.column() != 0) return false;
    const std::string text = value.toString().toStdString();
    if (onRenamed && !onRenamed(*r, text)) {
        emit dataChanged(index, index);  // the old caption stays
        return false;
    }
    r->SetCaption(text);
    return true;
}

void FileListModel::AddColumn(const std::string& Caption, int Width, ColumnAlignment Alignment) {
    beginResetModel();
    columns_.push_back({QString::fromStdString(Caption), Width, Alignment});
    endResetModel();
    emit columnsChanged();
}

void FileListModel::ClearColumns() {
    beginResetModel();
    columns_.clear();
    endResetModel();
    emit columnsChanged();
}

void FileListModel::BeginUpdate() { ++updateDepth_; }

void FileListModel::EndUpdate() {
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    const int known = shownRows_;
    flushAdded();
    // Rows the views already showed may have changed inside the update.
    if (known > 0) emit dataChanged(index(0, 0), index(known - 1, columnCount() - 1));
}

void FileListModel::BeginListFill() {
    if (onBeginFill) onBeginFill();
}

void FileListModel::EndListFill() {
    if (onEndFill) onEndFill();
}

void FileListModel::flushAdded() {
    if (int(rows_.size()) <= shownRows_) return;
    beginInsertRows({}, shownRows_, int(rows_.size()) - 1);
    shownRows_ = int(rows_.size());
    endInsertRows();
}

void FileListModel::Clear() {
    beginResetModel();
    rows_.clear();
    shownRows_ = 0;
    endResetModel();
}

ListItem* FileListModel::AddItem(const std::string& Caption, int Image, TItem* Data) {
    rows_.push_back(std::make_unique<FileListRow>(*this, Caption, Image, Data));
    rows_.back()->row_ = int(rows_.size()) - 1;
    // Inside an update the views hear of the new rows once, at its end.
    if (updateDepth_ == 0) flushAdded();
    return rows_.back().get();
}

ListItem* FileListModel::Item(std::size_t Index) const {
    return Index < rows_.size() ? rows_[Index].get() : nullptr;
}

void FileListModel::Sort() {
    if (!compare_ || rows_.size() < 2) return;
    flushAdded();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<FileListRow*> owners;
    owners.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before) owners.push_back(rowAt(i.row()));
    std::stable_sort(rows_.begin(), rows_.end(),
                     [this](const auto& a, const auto& b) { return compare_(*a, *b) < 0; });
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->row_ = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(owners[std::size_t(i)] ? index(owners[std::size_t(i)]->row_, before[i].column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::rowChanged(const FileListRow& row) {
    if (row.row_ >= shownRows_ || updateDepth_ > 0) return;
    emit dataChanged(index(row.row_, 0), index(row.row_, columnCount() - 1));
}

}  // namespace tarvik::ui
