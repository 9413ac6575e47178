#include "ui/fat/TClusterDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tarvik::ui {

TClusterDialog::TClusterDialog(QWidget* parent)
    : TRangeDialog("Select cluster range", 363, 252, parent),
      TrackBarStartClus(startSlider_),
      TrackBarEndClus(endSlider_),
      EditStartClus(startEdit_),
      EditEndClus(endEdit_) {
    GroupBox1->setTitle("Start cluster");
    GroupBox2->setTitle("End cluster");
}

void TClusterDialog::FormActivate() {
    GroupBox1->setTitle("Start cluster (min. 2)");
    GroupBox2->setTitle(QString("End cluster (max. %1)").arg(std::uint64_t(MaxCluster) + 1));
    // The edits come from the sliders where the last use left them.
    StartSliderMoved(TrackBarStartClus->value());
    EndSliderMoved(TrackBarEndClus->value());
    UpdateSize();
}

void TClusterDialog::StartSliderMoved(int position) {
    if (TrackBarEndClus->value() < position) return;
    const double span = double(MaxCluster) - 2;
    EditStartClus->setText(QString::number(std::llround(2 + double(position) / kSliderSteps * span)));
    UpdateSize();
}

void TClusterDialog::EndSliderMoved(int position) {
    if (position < TrackBarStartClus->value()) return;
    // One more than the start's rule: at 50 the last cluster, MaxCluster + 1.
    const double span = double(MaxCluster) - 2;
    EditEndClus->setText(QString::number(std::llround(3 + double(position) / kSliderSteps * span)));
    UpdateSize();
}

void TClusterDialog::UpdateSize() {
    const auto s = DecimalNumber(EditStartClus->text());
    const auto e = DecimalNumber(EditEndClus->text());
    if (!s || !e) return;
    // A start after the end is an empty range, not a negative size.
    const double megabytes = std::max(0.0, double(*e) - double(*s) + 1) / 1024 * BytesPerCluster / 1024;
    LabelSize->setText(QString::number(std::llround(megabytes)) + " MB");
}

}  // namespace tarvik::ui
