/*
 * A flat table model over a vector of FoundRow. Batches are appended with insert notices. Check
 * marks live in the rows and change only through the column-0 check role or the setChecked family,
 * and each of these sends one dataChanged for the range it touched. Sorting reorders the vector in
 * place between layout notices, so an index held across a sort points at a different row.
 */
#include "ui/ntfs/FoundFilesModel.h"

#include <algorithm>

namespace tarvik::ui {

// Indexed by Column: the header texts and the starting widths that the window applies.
const char* const FoundFilesModel::kCaptions[] = {"MFT/Folders", "File name", "Type",
                                                  "Size",        "Date created", "Date modified"};
const int FoundFilesModel::kWidths[] = {100, 200, 100, 100, 160, 160};

// The position column and any unknown column both give the caption, so sorting by column 0
// compares the "0x" texts.
const QString& FoundRow::text(int column) const {
    switch (column) {
        case FoundFilesModel::colName: return name;
        case FoundFilesModel::colType: return type;
        case FoundFilesModel::colSize: return size;
        case FoundFilesModel::colCreated: return created;
        case FoundFilesModel::colModified: return modified;
        default: return caption;
    }
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundFilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value instead of reading outside the vector.
    if (!index.isValid() || index.row() >= count()) return {};
    const FoundRow& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole: return r.text(index.column());
        case Qt::CheckStateRole:
            return index.column() == colPosition ? QVariant(r.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::TextAlignmentRole: {
            // Position and size are left-aligned and the other columns centred; headerData uses
            // the same rule, so the headings line up with their cells.
            const bool left = index.column() == colPosition || index.column() == colSize;
            return QVariant::fromValue(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignHCenter));
        }
        default: return {};
    }
}

bool FoundFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != colPosition) return false;
    // Any check value other than Checked, PartiallyChecked included, clears the mark.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags FoundFilesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == colPosition) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kCaptions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (section == colPosition || section == colSize ? Qt::AlignLeft : Qt::AlignHCenter));
    return {};
}

void FoundFilesModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FoundFilesModel::append(std::vector<FoundRow> rows) {
    if (rows.empty()) return;
    const int first = count();
    // With 3 rows present and a batch of 2, the notice covers rows 3 to 4. An empty batch returns
    // earlier because it would give a last row below the first.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void FoundFilesModel::setAllChecked(bool checked) {
    for (auto& r : rows_) r.checked = checked;
    // One notice covers the whole check column; an empty model sends none, since index(-1, ...)
    // would be invalid.
    if (!rows_.empty()) emit dataChanged(index(0, colPosition), index(count() - 1, colPosition), {Qt::CheckStateRole});
}

void FoundFilesModel::setChecked(int row, bool checked) {
    if (row < 0 || row >= count()) return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
    emit dataChanged(index(row, colPosition), index(row, colPosition), {Qt::CheckStateRole});
}

void FoundFilesModel::setChecked(int first, int last, bool checked) {
    // The range is clipped to the rows present: with 10 rows, 5..20 becomes 5..9. A range wholly
    // outside leaves first above last and changes nothing.
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    for (int i = first; i <= last; ++i) rows_[static_cast<std::size_t>(i)].checked = checked;
    emit dataChanged(index(first, colPosition), index(last, colPosition), {Qt::CheckStateRole});
}

int FoundFilesModel::checkedCount() const { return checkedFrom(0); }

int FoundFilesModel::checkedFrom(int first) const {
    // A negative start counts from row 0.
    if (first >= count()) return 0;
    return static_cast<int>(std::count_if(rows_.begin() + std::max(first, 0), rows_.end(),
                                          [](const FoundRow& r) { return r.checked; }));
}

void FoundFilesModel::sortByColumn(int column) {
    if (column < 0 || column >= columnCount_) return;
    emit layoutAboutToBeChanged();
    // stable_sort keeps equal texts in their earlier order, so sorting by one column after another
    // keeps the first order within ties.
    std::stable_sort(rows_.begin(), rows_.end(), [column](const FoundRow& a, const FoundRow& b) {
        // The comparison ignores case and is not locale-aware. "b" and "B" tie, and sizes compare
        // as text, so "100" sorts before "9".
        return a.text(column).compare(b.text(column), Qt::CaseInsensitive) < 0;
    });
    emit layoutChanged();
}

}  // namespace tarvik::ui
