// "Drive Info": the geometry of the device that holds the open drive. A drive letter shows
// the logical drive's own geometry, any other device the physical disk's.
#pragma once

#include "diskio/DriveGeometry.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvik {
class TDevice;
}

namespace tarvik::ui {

class TDriveInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDriveInfoDialog(QWidget* parent = nullptr);

    QLineEdit *EditName, *EditSource, *EditCyl, *EditHeads, *EditSecPerTrk, *EditSectors, *EditBytesPerSec;
    QPushButton* ButtonOK;

    // Fills the fields for the device and shows them modally; true when closed with OK.
    bool Execute(const TDevice& Device);
    // The fields for the device, without showing them. A failed query shows zeros.
    void Fill(const TDevice& Device);
};

// The geometry the dialog shows for a device: logical for a drive letter, else physical;
// all zeros when the query fails.
TDriveGeometry DeviceGeometry(const TDevice& Device);

}  // namespace tarvik::ui
