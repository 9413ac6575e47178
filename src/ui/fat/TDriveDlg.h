// "Select drive": the logical drives and the physical devices the browser found, the FAT copy
// and the bad-cluster choice for the drive to open, and the rescan and preview buttons.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace tarvik {
class Progress;
class TCustomDrive;
class TDevice;
class TDeviceList;
class TDriveList;
class TFATdrive;
}

namespace tarvik::ui {

class TPreviewDrvDialog;
class TSectorDialog;

class TDriveDlg : public QDialog {
    Q_OBJECT
public:
    // Rescan runs the browser's device scan; Preview shows a drive's preview; the search for
    // lost drives shows its progress in Progress (none: it runs without a display).
    TDriveDlg(TDeviceList& devices, TDriveList& drives, std::function<bool()> rescan,
              TPreviewDrvDialog& preview, QWidget* parent = nullptr, Progress* progress = nullptr);

    QLabel *Label1, *LabelFAT;
    QTabWidget* PageControl1;
    QWidget *TabsheetLogicalDrv, *TabSheetPhysicalDrv;
    QListWidget *ListView1, *ListView2;
    QComboBox* ComboBoxFAT;
    QCheckBox* CheckBoxSkipBadClus;
    QPushButton *ButtonOK, *Button2, *Button3, *ButtonPreview, *ButtonFind;
    // The range of the search for lost drives.
    TSectorDialog* SectorDialog;

    // Valid after Execute returned true.
    // An index of the whole drive list (not cut to 8 bits: a disk may hold more drives).
    int SelectedDrive = -1;
    std::uint8_t FatChoice = 0;
    bool SkipBad = true;

    bool Execute();
    // Rebuilds both lists from the device and drive lists; the selection is gone.
    void FormActivate();
    void UpdateButtons();
    void FillFatCombo();

public slots:
    void ComboBoxFATChange(int index);
    void Button3Click();      // rescan
    void ButtonPreviewClick();
    // Asks for a sector range of the selected device and searches it for lost drives.
    void ButtonFindClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedLogical() const;
    TFATdrive* selectedFatDrive() const;
    TDevice* selectedDevice() const;

    TDeviceList& devices_;
    TDriveList& drives_;
    std::function<bool()> rescan_;
    TPreviewDrvDialog& preview_;
    Progress* progress_;
    bool filling_ = false;
};

// A row of the logical list: the drive's name ("NONAME" without one), " (cannot be opened)"
// when its boot sector gave no layout, "   on " and its device's name without the size, and
// in brackets the image file or device node it lies on: two volumes of one label on two
// images can be told apart.
std::string DriveRowText(const TCustomDrive& drive, const TDeviceList& devices);

// The drive-image index of a device kind: in the physical list (physical true) floppies and
// removable disks 0, the rest 1; in the logical list also CD-ROM 2 and network drives 3.
int DriveImageIndex(std::uint8_t kind, bool physical);

}  // namespace tarvik::ui
