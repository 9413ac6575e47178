// "Item properties": the name, size and first cluster of one file or folder, which the user
// may correct before viewing or saving it (a deleted file's size or start can be wrong).
// The caller fills ItemName, ItemSize and ItemCluster, runs Execute and reads them back. For
// a deleted file it also shows how much of it is likely to come back (the share of its
// clusters that are still free), and below the fields the facts of its entry that the file
// system gives (read-only).
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik::ui {

class TItemPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TItemPropertiesDialog(QWidget* parent = nullptr);

    QLabel *LabelName, *LabelCluster, *LabelSize;
    // A deleted file's share of free clusters as "no FAT (consecutive)" and as "free
    // clusters only" read them; hidden for other items.
    QLabel *LabelRecoverable, *TextRecoverable;
    QLineEdit *EditName, *EditCluster, *EditSize;
    QPushButton *ButtonOK, *ButtonCancel;

    std::string ItemName;
    std::uint64_t ItemSize = 0;
    // The width of the item's size: a typed size keeps its low SizeBits bits (32 on FAT).
    std::uint8_t SizeBits = 32;
    std::uint32_t ItemCluster = 0;
    // False for a folder: it has no size of its own, so the size field is shown as 0 and
    // cannot be edited.
    bool SizeEditable = true;
    // Filled by the caller for a deleted file (0 to 100, Recoverable.h).
    std::optional<std::uint8_t> RecoverableConsecutive, RecoverableFree;
    // Caption and text of each read-only fact, shown in this order; empty: none.
    std::vector<std::pair<std::string, std::string>> Details;
    QWidget* DetailsBox;

    // The text shown beside a fact's caption; null when the dialog shows no such fact.
    QString DetailShown(const QString& Caption) const;

    // Shows the fields modally. True when confirmed; the fields then hold the edited values:
    // the name as typed, size and cluster as the numbers their texts start with.
    bool Execute();
    // Takes the edits into the fields, as OK does.
    void ReadControls();

private:
    void ShowDetails();
    QFormLayout* detailsForm_;
};

}  // namespace tarvik::ui
