/*
 * Shows a FAT drive's boot-record facts and its root folder's entries in a modal dialog. The
 * caller sets Drive, then ShowPreview calls Fill. Fill returns false and shows nothing when
 * FatDriveOf finds no FAT drive. Otherwise it writes the six read-only fields and walks the root
 * folder once with ReadNextItem, adding one row per entry in the order the entries are read.
 */
#include "ui/fat/TPreviewDrvDialog.h"

#include "diskio/Helpers.h"
#include "fat/DirEntry.h"
#include "fat/FatDrive.h"
#include "ports/ItemViews.h"
#include "ui/fat/BrowserIcons.h"
#include "util/ByteView.h"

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

// Every field of the dialog is display-only.
QLineEdit* readOnlyEdit() {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    return edit;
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

// Clears the list first, so a rejected drive leaves no rows from an earlier one.
bool TPreviewDrvDialog::Fill() {
    ListView1->clear();
    auto* drive = FatDriveOf(Drive);
    if (!drive) return false;
    const fat::BootTexts texts = fat::DecodeBootTexts(ByteView(drive->BootRecord), drive->Layout.FatType);
    EditPhysSec->setText(QString::number(drive->StartSector));
    EditOEM->setText(QString::fromStdString(texts.OemName));
    EditTotalSec->setText(QString::number(drive->Layout.TotalSectors));
    EditSecPerClus->setText(QString::number(drive->Layout.SectorsPerCluster));
    EditVolLabel->setText(QString::fromStdString(texts.VolumeLabel));
    static const char* const types[] = {"none", "FAT12", "FAT16", "FAT32"};
    // FatType 1 to 3 names FAT12 to FAT32; 0 and any value above 3 show "none".
    EditFAT->setText(drive->Layout.FatType <= 3 ? types[drive->Layout.FatType] : "none");

    // The root folder's entries as they stand; the cursor ends at the chain's end.
    const auto& images = browserImages();
    // A fresh cursor at the root cluster and root sector, so each Fill lists the root from its
    // first entry.
    fat::TDirCursor cursor{drive->Layout.RootCluster, drive->Layout.RootSector, 0, 0};
    std::array<std::uint8_t, 32> entry{};
    std::string name;
    while (drive->ReadNextItem(cursor, false, name, entry)) {
        const fat::DirEntryFields fields = fat::DecodeDirEntry(entry);
        // Volume-label entries and the "." and ".." entries are skipped, so the list shows only
        // files and folders.
        if (fields.Attributes & fat::kAttrVolumeLabel) continue;
        if (name == "." || name == "..") continue;
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, QString::fromStdString(name));
        const bool folder = fields.Attributes & fat::kAttrFolder;
        item->setIcon(0, images[folder ? kImageFolder : kImageFile]);
        // Folders get no size; files show the size stored in their entry.
        if (!folder) item->setText(1, QString::fromStdString(UIntToText(fields.Size)));
        item->setText(2, QString::fromStdString(FatDateTimeToText(fields.Time, fields.Date)));
    }
    return true;
}

// Nothing is shown when Fill fails. Focus goes to OK so that Enter closes the dialog.
void TPreviewDrvDialog::ShowPreview() {
    if (!Fill()) return;
    OKBtn->setFocus();
    exec();
}

}  // namespace tarvik::ui
