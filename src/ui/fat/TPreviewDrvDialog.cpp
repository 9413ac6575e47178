#include "ui/fat/TPreviewDrvDialog.h"

#include "diskio/Helpers.h"
#include "fat/FatDrive.h"
#include "ports/ItemViews.h"
#include "ui/fat/BrowserIcons.h"
#include "util/ByteView.h"
#include "util/Utf.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <array>

namespace tarvik::ui {

namespace {

QLineEdit* readOnlyEdit() {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    return edit;
}

// Boot-record bytes as text, trailing blanks kept (as the record stores them).
QString recordText(const std::array<std::uint8_t, fat::kBootRecordBytes>& record, std::size_t at, std::size_t count) {
    return QString::fromStdString(cp437ToUtf8(std::span<const std::uint8_t>(record).subspan(at, count)));
}

}  // namespace

TPreviewDrvDialog::TPreviewDrvDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Preview logical drive");
    resize(547, 298);
    EditPhysSec = readOnlyEdit();
    EditSecPerClus = readOnlyEdit();
    EditFAT = readOnlyEdit();
    EditOEM = readOnlyEdit();
    EditVolLabel = readOnlyEdit();
    EditTotalSec = readOnlyEdit();
    auto* left = new QFormLayout;
    left->addRow("Physical sector:", EditPhysSec);
    left->addRow("Sectors per cluster:", EditSecPerClus);
    left->addRow("FAT type detected:", EditFAT);
    auto* right = new QFormLayout;
    right->addRow("OEM name:", EditOEM);
    right->addRow("Volume label:", EditVolLabel);
    right->addRow("Total sectors:", EditTotalSec);
    ListView1 = new QTreeWidget;
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({"Name", "Size", "Date modified"});
    ListView1->setColumnWidth(0, 160);
    ListView1->setColumnWidth(1, 90);
    ListView1->setColumnWidth(2, 130);
    OKBtn = new QPushButton("OK");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addWidget(new QLabel("Root directory (unsorted):"), 1, 0, 1, 2);
    grid->addWidget(ListView1, 2, 0, 1, 2);
    grid->addWidget(OKBtn, 3, 1, Qt::AlignRight);
}

bool TPreviewDrvDialog::Fill() {
    ListView1->clear();
    auto* drive = dynamic_cast<TFATdrive*>(Drive);
    if (!drive) return false;
    const auto& record = drive->BootRecord;
    EditPhysSec->setText(QString::number(drive->StartSector));
    EditOEM->setText(recordText(record, 3, 8));
    EditTotalSec->setText(QString::number(drive->Layout.TotalSectors));
    EditSecPerClus->setText(QString::number(record[13]));
    const bool fat32 = drive->Layout.FatType == fat::ftFat32;
    EditVolLabel->setText(recordText(record, fat32 ? 71 : 43, 11));
    static const char* const types[] = {"none", "FAT12", "FAT16", "FAT32"};
    EditFAT->setText(drive->Layout.FatType <= 3 ? types[drive->Layout.FatType] : "none");

    // The root folder's entries as they stand; the cursor ends at the chain's end.
    const auto& images = browserImages();
    fat::TDirCursor cursor{drive->Layout.RootCluster, drive->Layout.RootSector, 0, 0};
    std::array<std::uint8_t, 32> entry{};
    std::string name;
    while (drive->ReadNextItem(cursor, false, name, entry)) {
        const std::uint8_t attributes = entry[11];
        if (attributes & 0x08) continue;  // the volume label
        if (name == "." || name == "..") continue;
        const ByteView view(entry, 0);
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, QString::fromStdString(name));
        const bool folder = attributes & 0x10;
        item->setIcon(0, images[folder ? kImageFolder : kImageFile]);
        if (!folder) item->setText(1, QString::fromStdString(UIntToText(view.u32le(28).value_or(0))));
        item->setText(2, QString::fromStdString(FatDateTimeToText(view.u16le(22).value_or(0), view.u16le(24).value_or(0))));
    }
    return true;
}

void TPreviewDrvDialog::ShowPreview() {
    if (!Fill()) return;
    OKBtn->setFocus();
    exec();
}

}  // namespace tarvik::ui
