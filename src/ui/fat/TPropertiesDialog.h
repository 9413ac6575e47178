// The properties of a file or folder that the user may correct before saving or viewing
// it: its name, size and first cluster (a deleted file's size or start may be wrong).
#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace tarvik::ui {

class TPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesDialog(QWidget* parent = nullptr);

    QLineEdit *EditName, *EditSize, *EditCluster;

    // Fills the fields; a folder's size is not shown (it has none).
    void SetValues(const QString& name, std::uint32_t size, std::uint32_t cluster, bool folder);
    QString Name() const;
    std::uint32_t Size() const;
    std::uint32_t FirstCluster() const;
};

}  // namespace tarvik::ui
