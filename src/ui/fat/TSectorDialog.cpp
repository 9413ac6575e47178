#include "ui/fat/TSectorDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik::ui {

namespace {

constexpr int kSliderSteps = 50;

QSlider* rangeSlider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, kSliderSteps);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(5);
    return slider;
}

QGroupBox* group(const QString& caption, QSlider* slider, QLineEdit* edit) {
    auto* box = new QGroupBox(caption);
    auto* l = new QVBoxLayout(box);
    l->addWidget(slider);
    l->addWidget(edit);
    return box;
}

// A slider position of 0..50 as a sector of the device, rounded.
std::uint32_t sectorAt(int position, std::uint32_t totalSectors) {
    const double last = totalSectors == 0 ? 0.0 : double(totalSectors - 1);
    return static_cast<std::uint32_t>(std::llround(position / double(kSliderSteps) * last));
}

int positionOf(std::uint32_t sector, std::uint32_t totalSectors) {
    if (totalSectors == 0) return 0;
    const long long p = std::llround(double(sector) / totalSectors * kSliderSteps);
    return static_cast<int>(std::clamp<long long>(p, 0, kSliderSteps));
}

}  // namespace

std::optional<std::uint32_t> DecimalSector(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // toULongLong takes a leading sign or blanks; the whole text must be digits.
    if (!ok || text.isEmpty() || value > 0xFFFFFFFFull) return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

QString SectorRangeSizeText(std::int64_t start, std::int64_t end, std::uint16_t bytesPerSector) {
    const double megabytes = double(end - start + 1) / 1024.0 * bytesPerSector / 1024.0;
    if (megabytes >= 1000.0) return QString::asprintf("%.2f GB", megabytes / 1024.0);
    return QString::asprintf("%.2f MB", megabytes);
}

TSectorDialog::TSectorDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select sector range");
    setFixedSize(370, 249);
    TrackBarStartSec = rangeSlider();
    TrackBarEndSec = rangeSlider();
    TrackBarEndSec->setValue(kSliderSteps);
    EditStartSec = new QLineEdit;
    EditEndSec = new QLineEdit;
    GroupBox1 = group("Start sector", TrackBarStartSec, EditStartSec);
    GroupBox2 = group("End sector", TrackBarEndSec, EditEndSec);
    Label1 = new QLabel("Size to scan:");
    LabelSize = new QLabel;
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    ButtonApply = new QPushButton("Apply");

    auto* size = new QHBoxLayout;
    size->addWidget(Label1);
    size->addWidget(LabelSize, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(size);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonApply, &QPushButton::clicked, this, &TSectorDialog::UpdateSize);
    connect(TrackBarStartSec, &QSlider::valueChanged, this, &TSectorDialog::TrackBarStartSecChange);
    connect(TrackBarEndSec, &QSlider::valueChanged, this, &TSectorDialog::TrackBarEndSecChange);
}

void TSectorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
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

void TSectorDialog::TrackBarStartSecChange(int position) {
    if (TrackBarEndSec->value() < position) return;
    EditStartSec->setText(QString::number(sectorAt(position, TotalSectors)));
    UpdateSize();
}

void TSectorDialog::TrackBarEndSecChange(int position) {
    if (position < TrackBarStartSec->value()) return;
    EditEndSec->setText(QString::number(sectorAt(position, TotalSectors)));
    UpdateSize();
}

void TSectorDialog::UpdateSize() {
    const auto start = DecimalSector(EditStartSec->text());
    const auto end = DecimalSector(EditEndSec->text());
    if (!start || !end) return;
    LabelSize->setText(SectorRangeSizeText(*start, *end, BytesPerSector));
}

bool TSectorDialog::Execute() {
    if (exec() != QDialog::Accepted) return false;
    if (const auto start = DecimalSector(EditStartSec->text())) StartSector = *start;
    if (const auto end = DecimalSector(EditEndSec->text())) EndSector = *end;
    return true;
}

}  // namespace tarvik::ui
