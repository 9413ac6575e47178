#include "ui/fat/TSectorDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tarvik::ui {

namespace {

// A slider position of 0..50 as a sector of the device, rounded.
std::uint32_t sectorAt(int position, std::uint32_t totalSectors) {
    const double last = totalSectors == 0 ? 0.0 : double(totalSectors - 1);
    return static_cast<std::uint32_t>(std::llround(position / double(TRangeDialog::kSliderSteps) * last));
}

int positionOf(std::uint32_t sector, std::uint32_t totalSectors) {
    if (totalSectors == 0) return 0;
    const long long p = std::llround(double(sector) / totalSectors * TRangeDialog::kSliderSteps);
    return static_cast<int>(std::clamp<long long>(p, 0, TRangeDialog::kSliderSteps));
}

}  // namespace

QString SectorRangeSizeText(std::int64_t start, std::int64_t end, std::uint16_t bytesPerSector) {
    const double megabytes = double(std::max<std::int64_t>(0, end - start + 1)) / 1024.0 * bytesPerSector / 1024.0;
    if (megabytes >= 1000.0) return QString::asprintf("%.2f GB", megabytes / 1024.0);
    return QString::asprintf("%.2f MB", megabytes);
}

TSectorDialog::TSectorDialog(QWidget* parent)
    : TRangeDialog("Select sector range", 370, 249, parent),
      TrackBarStartSec(startSlider_),
      TrackBarEndSec(endSlider_),
      EditStartSec(startEdit_),
      EditEndSec(endEdit_) {
    GroupBox1->setTitle("Start sector");
    GroupBox2->setTitle("End sector");
}

void TSectorDialog::FormActivate() {
    GroupBox1->setTitle("Start sector (min. 0)");
    GroupBox2->setTitle("End sector (max. " + QString::number(TotalSectors == 0 ? 0 : TotalSectors - 1) + ")");
    TrackBarStartSec->setValue(positionOf(StartSector, TotalSectors));
    TrackBarEndSec->setValue(positionOf(EndSector, TotalSectors));
    // The fields win over what the slider rules wrote.
    EditStartSec->setText(QString::number(StartSector));
    EditEndSec->setText(QString::number(EndSector));
    UpdateSize();
}

void TSectorDialog::StartSliderMoved(int position) {
    if (TrackBarEndSec->value() < position) return;
    EditStartSec->setText(QString::number(sectorAt(position, TotalSectors)));
    UpdateSize();
}

void TSectorDialog::EndSliderMoved(int position) {
    if (position < TrackBarStartSec->value()) return;
    EditEndSec->setText(QString::number(sectorAt(position, TotalSectors)));
    UpdateSize();
}

void TSectorDialog::UpdateSize() {
    const auto start = DecimalNumber(EditStartSec->text());
    const auto end = DecimalNumber(EditEndSec->text());
    if (!start || !end) return;
    LabelSize->setText(SectorRangeSizeText(*start, *end, BytesPerSector));
}

}  // namespace tarvik::ui
