// "Select sector range": the first and last sector of a device that the lost-drive search
// covers, as two sliders of 0 to 50 over the device and two edits, with the size of the range.
// The caller writes the device's size and the proposed range into the fields, calls Execute
// and reads the range back; every use starts from those fields.
#pragma once

#include "ui/fat/TRangeDialog.h"

namespace tarvik::ui {

class TSectorDialog : public TRangeDialog {
    Q_OBJECT
public:
    explicit TSectorDialog(QWidget* parent = nullptr);

    QSlider *TrackBarStartSec, *TrackBarEndSec;
    QLineEdit *EditStartSec, *EditEndSec;

    // Set by the caller; StartSector and EndSector hold the answer after Execute.
    std::uint32_t TotalSectors = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t EndSector = 0;
    std::uint16_t BytesPerSector = 512;

    bool Execute() { return ExecuteInto(StartSector, EndSector); }
    void FormActivate() override;
    void UpdateSize() override;
    void TrackBarStartSecChange(int position) { StartSliderMoved(position); }
    void TrackBarEndSecChange(int position) { EndSliderMoved(position); }

protected:
    void StartSliderMoved(int position) override;
    void EndSliderMoved(int position) override;
    // The device's sectors, 0 to TotalSectors - 1.
    std::uint64_t LowestValue() const override { return 0; }
    std::uint64_t HighestValue() const override { return TotalSectors == 0 ? 0 : TotalSectors - 1; }
    QString UnitName() const override { return "sector"; }
};

// The size label's text for a range of sectors: "%f MB", or "%f GB" from 1000 megabytes on,
// with two decimals; a start after the end is an empty range.
QString SectorRangeSizeText(std::int64_t start, std::int64_t end, std::uint16_t bytesPerSector);

}  // namespace tarvik::ui
