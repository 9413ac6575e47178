// "Preview logical drive": the boot record's facts of a FAT drive and its root folder as it
// stands on the disk, unsorted, before the drive is opened.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tarvik {
class TCustomDrive;
}

namespace tarvik::ui {

class TPreviewDrvDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewDrvDialog(QWidget* parent = nullptr);

    QLineEdit *EditPhysSec, *EditSecPerClus, *EditFAT, *EditOEM, *EditVolLabel, *EditTotalSec;
    QTreeWidget* ListView1;
    QPushButton* OKBtn;
    TCustomDrive* Drive = nullptr;

    // Fills the dialog from Drive; false (nothing shown) when it is no FAT drive.
    bool Fill();
    // Fills and shows the dialog modally.
    void ShowPreview();
};

}  // namespace tarvik::ui
