#include "ui/fat/TDriveInfoDialog.h"

#include "devices/Device.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tarvik::ui {

namespace {

QLineEdit* readOnly() {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);  // copyable, but Tab goes to OK
    return edit;
}

// The numbers are shown signed, as 32-bit values: a nonsense answer stays visible as such.
QString signedText(std::uint32_t value) { return QString::number(static_cast<std::int32_t>(value)); }

}  // namespace

TDriveGeometry DeviceGeometry(const TDevice& Device) {
    TDriveGeometry geometry{};
    if (Device.Access == daLogical)
        GetLogicalGeometry(Device.Context(), Device.DriveNumber, geometry);
    else
        GetPhysicalGeometry(Device.Context(), Device.DriveNumber, geometry);
    return geometry;
}

TDriveInfoDialog::TDriveInfoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Drive Info");
    EditName = readOnly();
    EditSource = readOnly();
    EditCyl = readOnly();
    EditHeads = readOnly();
    EditSecPerTrk = readOnly();
    EditSectors = readOnly();
    EditBytesPerSec = readOnly();
    for (QLineEdit* number : {EditCyl, EditHeads, EditSecPerTrk, EditSectors, EditBytesPerSec})
        number->setAlignment(Qt::AlignRight);
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonOK->setAutoDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow("Drive:", EditName);
    // The device node or image file behind the drive, which the name alone does not tell.
    form->addRow("Source:", EditSource);
    form->addRow("Physical cylinders:", EditCyl);
    form->addRow("Physical heads:", EditHeads);
    form->addRow("Physical sectors per track:", EditSecPerTrk);
    form->addRow("Physical sectors:", EditSectors);
    form->addRow("Bytes in a sector:", EditBytesPerSec);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(337, 214);
    setMinimumWidth(337);
}

void TDriveInfoDialog::Fill(const TDevice& Device) {
    // Names and paths are long ("Windows drive C:   (16.0 MB) ..."): the dialog widens to show
    // them whole, up to a sensible width, and the tool tips hold them in any case.
    int widest = 0;
    for (auto [edit, text] : {std::pair{EditName, Device.Name}, std::pair{EditSource, Device.LinuxSource()}}) {
        const QString shown = QString::fromStdString(text);
        edit->setText(shown);
        edit->setToolTip(shown);
        edit->setCursorPosition(0);
        widest = std::max(widest, edit->fontMetrics().horizontalAdvance(shown) + 16);
    }
    for (QLineEdit* edit : {EditName, EditSource}) edit->setMinimumWidth(std::min(widest, 560));
    adjustSize();
    const TDriveGeometry g = DeviceGeometry(Device);
    EditCyl->setText(signedText(g.Cylinders));
    EditHeads->setText(signedText(g.Heads));
    EditSecPerTrk->setText(signedText(g.SectorsPerTrack));
    EditSectors->setText(signedText(g.TotalSectors));
    EditBytesPerSec->setText(signedText(g.BytesPerSector));
}

bool TDriveInfoDialog::Execute(const TDevice& Device) {
    Fill(Device);
    ButtonOK->setFocus();
    return exec() == QDialog::Accepted;
}

}  // namespace tarvik::ui
