#include "ui/fat/TRangeDialog.h"

#include "ports/EngineContext.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {

QSlider* rangeSlider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, TRangeDialog::kSliderSteps);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(5);
    return slider;
}

QGroupBox* group(QSlider* slider, QLineEdit* edit) {
    auto* box = new QGroupBox;
    auto* l = new QHBoxLayout(box);
    l->addWidget(slider, 3);
    l->addWidget(edit, 1);
    return box;
}

}  // namespace

std::optional<std::uint32_t> DecimalNumber(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    // toULongLong takes a leading sign or blanks; the whole text must be digits.
    if (!ok || text.isEmpty() || value > 0xFFFFFFFFull) return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

TRangeDialog::TRangeDialog(const QString& caption, int width, int height, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setFixedSize(width, height);
    startSlider_ = rangeSlider();
    endSlider_ = rangeSlider();
    endSlider_->setValue(kSliderSteps);
    startEdit_ = new QLineEdit;
    endEdit_ = new QLineEdit;
    GroupBox1 = group(startSlider_, startEdit_);
    GroupBox2 = group(endSlider_, endEdit_);
    LabelSize = new QLabel;
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    ButtonApply = new QPushButton("Apply");

    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel("Size to scan:"));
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
    connect(ButtonApply, &QPushButton::clicked, this, [this] { UpdateSize(); });
    connect(startSlider_, &QSlider::valueChanged, this, [this](int p) { StartSliderMoved(p); });
    connect(endSlider_, &QSlider::valueChanged, this, [this](int p) { EndSliderMoved(p); });
}

void TRangeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

std::string RangeLimitsMessage(const QString& unit, std::uint64_t lowest, std::uint64_t highest) {
    return QString("The start %1 and the end %1 must lie between %2 and %3, and the start must not come after the end.")
        .arg(unit)
        .arg(lowest)
        .arg(highest)
        .toStdString();
}

void TRangeDialog::accept() {
    const std::uint64_t start = DecimalNumber(startEdit_->text()).value_or(startField_ ? *startField_ : 0);
    const std::uint64_t end = DecimalNumber(endEdit_->text()).value_or(endField_ ? *endField_ : 0);
    const std::uint64_t lowest = LowestValue(), highest = HighestValue();
    if (start < lowest || end > highest || start > end) {
        if (Engine) Engine->ShowMessageBox(MessageKind::Warning, windowTitle().toStdString(), RangeLimitsMessage(UnitName(), lowest, highest));
        return;
    }
    QDialog::accept();
}

bool TRangeDialog::ExecuteInto(std::uint32_t& start, std::uint32_t& end) {
    startField_ = &start;
    endField_ = &end;
    const int result = exec();
    startField_ = endField_ = nullptr;
    if (result != QDialog::Accepted) return false;
    if (const auto s = DecimalNumber(startEdit_->text())) start = *s;
    if (const auto e = DecimalNumber(endEdit_->text())) end = *e;
    return true;
}

}  // namespace tarvik::ui
