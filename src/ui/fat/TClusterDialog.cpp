#include "ui/fat/TClusterDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace tarvik::ui {

namespace {

constexpr int kSliderSteps = 50;

// The whole text as a decimal number of 32 bits; nothing for any other text.
std::optional<std::uint32_t> wholeNumber(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok || text.isEmpty() || text.startsWith('+') || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

QSlider* makeSlider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, kSliderSteps);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    return slider;
}

}  // namespace

TClusterDialog::TClusterDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select cluster range");
    setFixedSize(363, 252);
    TrackBarStartClus = makeSlider();
    TrackBarEndClus = makeSlider();
    TrackBarEndClus->setValue(kSliderSteps);
    EditStartClus = new QLineEdit;
    EditEndClus = new QLineEdit;
    GroupBox1 = new QGroupBox("Start cluster");
    auto* start = new QHBoxLayout(GroupBox1);
    start->addWidget(TrackBarStartClus, 3);
    start->addWidget(EditStartClus, 1);
    GroupBox2 = new QGroupBox("End cluster");
    auto* end = new QHBoxLayout(GroupBox2);
    end->addWidget(TrackBarEndClus, 3);
    end->addWidget(EditEndClus, 1);
    LabelSize = new QLabel;
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel("Size to scan:"));
    size->addWidget(LabelSize, 1);
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    ButtonApply = new QPushButton("Apply");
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
    connect(ButtonApply, &QPushButton::clicked, this, &TClusterDialog::UpdateSize);
    connect(TrackBarStartClus, &QSlider::valueChanged, this, &TClusterDialog::TrackBarStartClusChange);
    connect(TrackBarEndClus, &QSlider::valueChanged, this, &TClusterDialog::TrackBarEndClusChange);
}

void TClusterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TClusterDialog::FormActivate() {
    GroupBox1->setTitle("Start cluster (min. 2)");
    GroupBox2->setTitle(QString("End cluster (max. %1)").arg(std::uint64_t(MaxCluster) + 1));
    // The edits come from the sliders where the last use left them.
    TrackBarStartClusChange(TrackBarStartClus->value());
    TrackBarEndClusChange(TrackBarEndClus->value());
    UpdateSize();
}

void TClusterDialog::TrackBarStartClusChange(int position) {
    if (TrackBarEndClus->value() < position) return;
    const double span = double(MaxCluster) - 2;
    EditStartClus->setText(QString::number(std::llround(2 + double(position) / kSliderSteps * span)));
    UpdateSize();
}

void TClusterDialog::TrackBarEndClusChange(int position) {
    if (position < TrackBarStartClus->value()) return;
    // One more than the start's rule: at 50 the last cluster, MaxCluster + 1.
    const double span = double(MaxCluster) - 2;
    EditEndClus->setText(QString::number(std::llround(3 + double(position) / kSliderSteps * span)));
    UpdateSize();
}

void TClusterDialog::UpdateSize() {
    const auto s = wholeNumber(EditStartClus->text());
    const auto e = wholeNumber(EditEndClus->text());
    if (!s || !e) return;
    const double megabytes = (double(*e) - double(*s) + 1) / 1024 * BytesPerCluster / 1024;
    LabelSize->setText(QString::number(std::llround(megabytes)) + " MB");
}

bool TClusterDialog::Execute() {
    if (exec() != QDialog::Accepted) return false;
    if (const auto s = wholeNumber(EditStartClus->text())) StartCluster = *s;
    if (const auto e = wholeNumber(EditEndClus->text())) EndCluster = *e;
    return true;
}

}  // namespace tarvik::ui
