// "Select sector range": the first and last sector of a device that the lost-drive search
// covers, as two sliders of 0 to 50 over the device and two edits, with the size of the range.
// The caller writes the device's size and the proposed range into the fields, calls Execute
// and reads the range back.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvik::ui {

class TSectorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSectorDialog(QWidget* parent = nullptr);

    QGroupBox *GroupBox1, *GroupBox2;
    QSlider *TrackBarStartSec, *TrackBarEndSec;
    QLineEdit *EditStartSec, *EditEndSec;
    QLabel *Label1, *LabelSize;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply;

    // Set by the caller; StartSector and EndSector hold the answer after Execute.
    std::uint32_t TotalSectors = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t EndSector = 0;
    std::uint16_t BytesPerSector = 512;

    // Modal. False when not confirmed with OK (the fields unchanged); otherwise each edit that
    // holds a whole decimal number goes into its field, and true. The range is not checked.
    bool Execute();

    // Each time the dialog is shown: captions, sliders and edits from the fields, the size.
    void FormActivate();
    // The size of the range in the edits (also "Apply"); invalid text leaves the label as it is.
    void UpdateSize();

public slots:
    void TrackBarStartSecChange(int position);
    void TrackBarEndSecChange(int position);

protected:
    void showEvent(QShowEvent* event) override;
};

// The size label's text for a range of sectors: "%f MB", or "%f GB" from 1000 megabytes on,
// with two decimals.
QString SectorRangeSizeText(std::int64_t start, std::int64_t end, std::uint16_t bytesPerSector);

// The whole text as an unsigned 32-bit decimal number.
std::optional<std::uint32_t> DecimalSector(const QString& text);

}  // namespace tarvik::ui
