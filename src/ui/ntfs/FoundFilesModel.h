// The rows of the NTFS window's list of found deleted files: a check mark and six texts
// (position caption, name, type, size, created, modified). Rows arrive in batches from the
// scan's worker; sorting compares the texts without regard to case, ascending only.
#pragma once

#include "ntfs/DataStreams.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::ui {

struct FoundRow {
    QString caption;  // "0x" and the record's byte position, as shown
    std::optional<std::uint64_t> position;  // that position, which the recovery reads from
    QString name;
    QString type;
    QString size;
    QString created;
    QString modified;
    std::uint64_t record = 0;
    bool checked = false;
    // The row of a named stream ("file:stream"): checked and recovered on its own.
    std::optional<ntfs::StreamRef> stream;

    const QString& text(int column) const;
};

class FoundFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colPosition, colName, colType, colSize, colCreated, colModified, columnCount_ };
    static const char* const kCaptions[columnCount_];
    static const int kWidths[columnCount_];

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void append(std::vector<FoundRow> rows);
    void setAllChecked(bool checked);
    void setChecked(int row, bool checked);
    // Rows first..last, with one change notice.
    void setChecked(int first, int last, bool checked);
    int checkedCount() const;
    // The checked rows from index first on.
    int checkedFrom(int first) const;
    const FoundRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    int count() const { return static_cast<int>(rows_.size()); }
    // Sorts by one column's text, case-insensitively and ascending; equal texts keep their order.
    void sortByColumn(int column);

private:
    std::vector<FoundRow> rows_;
};

}  // namespace tarvik::ui
