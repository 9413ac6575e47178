/*
 * Builds the Select drive dialog over the browser's device and drive lists. Each showing rebuilds
 * a logical list of drives and a physical list of devices, and every row stores its index in its
 * source list. Tab and selection changes run UpdateButtons, which enables the actions and, for a
 * FAT drive, refills the FAT combo from that drive's FatMode. Picking in the combo writes back to
 * FatMode, except while the dialog fills the combo itself, which filling_ marks. Execute hands out
 * the drive index, FAT choice and bad-cluster flag after OK, while Rescan and Find change the
 * lists and rebuild them.
 */
#include "diskio/DiskServices.h"
#include "ui/fat/TDriveDlg.h"

#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "devices/Device.h"
#include "devices/FoundNtfsVolumesMap.h"
#include "devices/LostDriveSearch.h"
#include "fat/FatDrive.h"
#include "fat/LostDriveAnalyser.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"
#include "ui/fat/BrowserIcons.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TPreviewDrvDialog.h"
#include "ui/fat/TSectorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik::ui {

// Floppies and removable disks take image 0 in both lists, and a CD-ROM gets 2 only in the logical
// list: with physical true it falls to 1, as does every kind not named here.
int DriveImageIndex(std::uint8_t kind, bool physical) {
    if (kind == dkFloppy || kind == dkRemovable) return 0;
    if (physical) return 1;
    if (kind == dkCDROM) return 2;
    if (kind == dkRemote) return 3;
    return 1;
}

std::string DriveRowText(const TCustomDrive& drive, const TDeviceList& devices) {
    std::string text = drive.Name.empty() ? std::string("NONAME") : drive.Name;
    if (!drive.Readable()) text += " (cannot be opened)";
    text += "   on " + devices.GetName(devices.IndexOf(drive.Device), false);
    // A drive without a device gets no bracket, since the source is looked up only through a
    // non-null Device.
    if (const std::string source = drive.Device ? DeviceSourceName(*drive.Device) : std::string(); !source.empty())
        text += " (" + source + ")";
    return text;
}

namespace {

constexpr int kWidestDriveDialog = 760;

// Each list lets one row at a time be chosen, with 16-pixel icons and rows that cannot be renamed
// in place.
QListWidget* driveList() {
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(16, 16));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

QWidget* page(QListWidget* list) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(list);
    return w;
}

}  // namespace

TDriveDlg::TDriveDlg(TDeviceList& devices, TDriveList& drives, std::function<bool()> rescan,
                     TPreviewDrvDialog& preview, QWidget* parent, Progress* progress)
    : QDialog(parent),
      devices_(devices),
      drives_(drives),
      rescan_(std::move(rescan)),
      preview_(preview),
      progress_(progress) {
    setWindowTitle("Select drive");
    resize(450, 321);
    Label1 = new QLabel("Notice: Select a logical drive to recover data. Optionally find logical drives on an "
                        "existing physical/logical one.");
    Label1->setWordWrap(true);
    ListView1 = driveList();
    ListView2 = driveList();
    PageControl1 = new QTabWidget;
    TabsheetLogicalDrv = page(ListView1);
    TabSheetPhysicalDrv = page(ListView2);
    PageControl1->addTab(TabsheetLogicalDrv, "Logical drive");
    PageControl1->addTab(TabSheetPhysicalDrv, "Physical drive");
    LabelFAT = new QLabel("Use FAT:");
    ComboBoxFAT = new QComboBox;
    // A list to choose from, not an edit: the FAT reading only ever gets an index of it.
    ComboBoxFAT->setEditable(false);
    ComboBoxFAT->setMinimumWidth(64);
    LabelFAT->setBuddy(ComboBoxFAT);
    CheckBoxSkipBadClus = new QCheckBox("Skip bad clusters");
    CheckBoxSkipBadClus->setLayoutDirection(Qt::RightToLeft);  // the text left of the box
    CheckBoxSkipBadClus->setChecked(true);
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    // OK, Preview and Find start disabled until UpdateButtons sees a selected row.
    ButtonOK->setEnabled(false);
    Button2 = new QPushButton("Cancel");
    Button3 = new QPushButton("&Rescan drives");
    ButtonPreview = new QPushButton("&Preview...");
    ButtonPreview->setEnabled(false);
    ButtonFind = new QPushButton("&Find logical drives...");
    ButtonFind->setEnabled(false);
    SectorDialog = new TSectorDialog(this);
    SectorDialog->Engine = &devices_.Engine;

    auto* options = new QHBoxLayout;
    options->addWidget(LabelFAT);
    options->addWidget(ComboBoxFAT);
    options->addSpacing(16);
    options->addWidget(CheckBoxSkipBadClus);
    options->addStretch();
    auto* actions = new QHBoxLayout;
    actions->addWidget(Button3);
    actions->addWidget(ButtonFind);
    actions->addWidget(ButtonPreview);
    actions->addStretch();
    auto* confirm = new QHBoxLayout;
    confirm->addStretch();
    confirm->addWidget(ButtonOK);
    confirm->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(options);
    layout->addLayout(actions);
    layout->addLayout(confirm);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TDriveDlg::Button3Click);
    connect(ButtonPreview, &QPushButton::clicked, this, &TDriveDlg::ButtonPreviewClick);
    connect(ButtonFind, &QPushButton::clicked, this, &TDriveDlg::ButtonFindClick);
    connect(ComboBoxFAT, &QComboBox::currentIndexChanged, this, &TDriveDlg::ComboBoxFATChange);
    // Every tab switch or selection change reruns UpdateButtons, which also refills the FAT combo
    // for the newly selected drive.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    connect(ListView1, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(ListView2, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double-click refreshes the buttons and FAT combo for the clicked drive first, so Execute
    // reads a FAT choice that belongs to it; the dialog closes only when a logical row is really
    // selected.
    connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] {
        UpdateButtons();
        if (selectedLogical() >= 0) accept();
    });
}

// Each showing rebuilds both lists, so drives found or rescanned since the last showing appear.
void TDriveDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TDriveDlg::FormActivate() {
    ButtonOK->setEnabled(false);
    ButtonPreview->setEnabled(false);
    ButtonFind->setEnabled(false);
    ListView1->clear();
    ListView2->clear();
    const auto& images = driveImages();
    // Each physical row stores its index in the device list, not its row number: the skipped
    // devices make the two differ, and selectedDevice looks the device up by the stored index.
    for (std::int32_t i = 0; i < devices_.Count(); ++i) {
        const TDevice* device = devices_.Items(i);
        // Drive letters are logical: they never appear among the physical devices.
        if (device->Access == daLogical) continue;
        const std::string source = DeviceSourceName(*device);
        auto* item = new QListWidgetItem(images[std::size_t(DriveImageIndex(device->Kind, true))],
                                         QString::fromStdString(device->Name + (source.empty() ? "" : "   " + source)),
                                         ListView2);
        item->setData(Qt::UserRole, i);
        item->setToolTip(QString::fromStdString(device->LinuxSource()));
    }
    // Logical rows likewise carry their drive-list index, which selectedLogical returns and
    // Execute hands out as SelectedDrive; a drive without a device gets the image of dkUnknown.
    for (std::int32_t i = 0; i < drives_.Count(); ++i) {
        const TCustomDrive* drive = drives_.Items(i);
        const TDeviceKind kind = drive->Device ? drive->Device->Kind : dkUnknown;
        auto* item = new QListWidgetItem(images[std::size_t(DriveImageIndex(kind, false))],
                                         QString::fromStdString(DriveRowText(*drive, devices_)), ListView1);
        item->setData(Qt::UserRole, i);
        if (drive->Device) item->setToolTip(QString::fromStdString(drive->Device->LinuxSource()));
    }
    // The rows name their images: the dialog widens to show them whole, up to a sensible width.
    int widest = 0;
    // A row needs its text width plus the icon plus 24 pixels: a 500-pixel text with a 16-pixel
    // icon needs 540, so a 400-pixel viewport is short by 140 and a 450-wide dialog grows to 590,
    // never past 760, and only while it is shown.
    for (QListWidget* list : {ListView1, ListView2})
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()) +
                                          list->iconSize().width() + 24);
    if (const int missing = widest - ListView1->viewport()->width(); missing > 0 && isVisible())
        resize(std::min(width() + missing, kWidestDriveDialog), height());
    UpdateButtons();
}

// The drive-list index stored in the selected logical row, or -1 when no row is selected.
int TDriveDlg::selectedLogical() const {
    const auto selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

void TDriveDlg::UpdateButtons() {
    const bool logicalTab = PageControl1->currentWidget() == TabsheetLogicalDrv;
    // With a drive selected on the logical tab every drive action is enabled, and the FAT combo is
    // left to FillFatCombo, which enables it only for a FAT drive.
    if (logicalTab && selectedLogical() >= 0) {
        for (QWidget* w : {static_cast<QWidget*>(LabelFAT), static_cast<QWidget*>(CheckBoxSkipBadClus),
                           static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonPreview),
                           static_cast<QWidget*>(ButtonFind)})
            w->setEnabled(true);
        FillFatCombo();
        return;
    }
    // Clearing the combo fires currentIndexChanged with -1, and filling_ keeps ComboBoxFATChange
    // from writing that into the selected drive's FatMode.
    filling_ = true;
    ComboBoxFAT->clear();
    filling_ = false;
    for (QWidget* w : {static_cast<QWidget*>(LabelFAT), static_cast<QWidget*>(ComboBoxFAT),
                       static_cast<QWidget*>(CheckBoxSkipBadClus), static_cast<QWidget*>(ButtonPreview)})
        w->setEnabled(false);
    // On the physical tab Find searches the selected device.
    const bool deviceSelected = !logicalTab && !ListView2->selectedItems().isEmpty();
    ButtonFind->setEnabled(deviceSelected);
    if (!deviceSelected) ButtonOK->setEnabled(false);
    // On the physical tab OK keeps its state and opens the drive selected on the logical tab.
}

TFATdrive* TDriveDlg::selectedFatDrive() const {
    // Only a FAT drive has FAT copies to choose from.
    return FatDriveOf(drives_.Items(selectedLogical()));
}

void TDriveDlg::FillFatCombo() {
    // The guard must be up before the first addItem: adding to an empty combo makes item 0 current
    // and fires currentIndexChanged, which would overwrite the drive's FatMode with the "no" mode
    // before ChoiceOfFatMode reads it.
    filling_ = true;
    ComboBoxFAT->clear();
    TFATdrive* drive = selectedFatDrive();
    if (drive) {
        ComboBoxFAT->addItem("no");
        // The items are "no" and then one per FAT copy, so a drive with 2 copies gets no, 1 and 2
        // at indices 0 to 2.
        const int copies = drive->Layout.NumberOfFats;
        for (int k = 1; k <= copies; ++k) ComboBoxFAT->addItem(QString::number(k));
        // A FatMode beyond the copies this record names falls back to "no".
        ComboBoxFAT->setCurrentIndex(static_cast<int>(ChoiceOfFatMode(drive->FatMode, drive->Layout.NumberOfFats, false)));
    }
    // For a drive that is not FAT the combo stays empty and disabled, so ComboChoice later reads 0
    // from it.
    ComboBoxFAT->setEnabled(drive != nullptr);
    filling_ = false;
}

void TDriveDlg::ComboBoxFATChange(int) {
    if (filling_) return;
    // The pick is stored in the drive itself, converted with the same false argument FillFatCombo
    // uses, so selecting that drive again shows the same choice.
    if (TFATdrive* drive = selectedFatDrive())
        drive->FatMode = FatModeOfChoice(ComboChoice(*ComboBoxFAT), drive->Layout.NumberOfFats, false);
}

bool TDriveDlg::Execute() {
    if (exec() != QDialog::Accepted) return false;
    const int selected = selectedLogical();
    // An accepted dialog still returns false without a selected logical row, since OK on the
    // physical tab opens only the drive chosen on the logical tab.
    if (selected < 0) return false;
    SelectedDrive = selected;
    // FatChoice is 0 when the combo is empty, as it is for a drive that is not FAT.
    FatChoice = ComboChoice(*ComboBoxFAT);
    SkipBad = CheckBoxSkipBadClus->isChecked();
    return true;
}

void TDriveDlg::Button3Click() {
    auto* dialogs = devices_.Engine.Dialogs;
    const std::string text =
        "This will  also clear all 'lost drives' that have been found from the list!\r\nAre you sure to proceed? ";
    // Without a dialog service there is no way to confirm, so no rescan happens; any answer but
    // Yes also cancels.
    if (!dialogs || dialogs->AskYesNo("Rescan for drives", text) != Answer::Yes) return;
    if (rescan_) rescan_();
    // The lists are rebuilt whatever rescan_ returns, since the row indices they stored may no
    // longer match the rescanned lists.
    FormActivate();
}

void TDriveDlg::ButtonPreviewClick() {
    // Preview is enabled only with a logical row selected on the logical tab, so the preview gets
    // the chosen drive.
    preview_.Drive = drives_.Items(selectedLogical());
    preview_.ShowPreview();
}

// On the logical tab this is the device under the selected drive, which may be null; on the
// physical tab it is found by the device-list index its row stores.
TDevice* TDriveDlg::selectedDevice() const {
    if (PageControl1->currentWidget() == TabsheetLogicalDrv) {
        const TCustomDrive* drive = drives_.Items(selectedLogical());
        return drive ? drive->Device : nullptr;
    }
    const auto selected = ListView2->selectedItems();
    return selected.isEmpty() ? nullptr : devices_.Items(selected.first()->data(Qt::UserRole).toInt());
}

void TDriveDlg::ButtonFindClick() {
    TDevice* device = selectedDevice();
    if (!device) return;
    // The range starts at sector 0 and ends where LostDrivePresetLastSector puts it for the
    // device's size, and the user may change both before the search.
    SectorDialog->TotalSectors = device->TotalSectors;
    SectorDialog->StartSector = 0;
    SectorDialog->EndSector = LostDrivePresetLastSector(device->TotalSectors);
    SectorDialog->BytesPerSector = device->BytesPerSector;
    if (!SectorDialog->Execute()) return;
    // Without a caller's Progress the search reports to a local one that lives only for this call.
    FatLostDriveAnalyser analyser;
    Progress silent;
    const TLostDriveSearchResult result = device->FindLostDrives(
        SectorDialog->StartSector, SectorDialog->EndSector, drives_, analyser, progress_ ? *progress_ : silent);
    // The logical list shows the drives found at once, as the dialog's next activation would.
    PageControl1->setCurrentWidget(TabsheetLogicalDrv);
    FormActivate();
    // Backup boot sectors of drives in the list are no drives: they are named, not listed.
    std::string backups;
    // Each backup is named by its sector and its text, and by its owning drive when the stored
    // drive index finds one in the drive list.
    for (const TBackupBootSector& backup : result.Backups) {
        const TCustomDrive* owner = drives_.Items(backup.Drive);
        backups += "Sector " + std::to_string(backup.Sector) + ": " + BackupBootSectorText(backup) +
                   (owner ? " (" + DriveDisplayName(*owner, devices_) + ")" : std::string()) + "\n";
    }
    // NTFS volumes are the NTFS window's to open: they get drive letters that it lists.
    const auto letters = MapFoundNtfsVolumes(DisksOf(devices_.Engine).Map(), *device, result.NtfsVolumes);
    if (!letters.empty()) {
        backups += "NTFS volumes found:";
        for (const char letter : letters) backups += std::string(" ") + letter + ":";
        backups += " (listed in the NTFS window)\n";
    }
    // Nothing is shown when the search found no backups and no NTFS volumes, or when there is no
    // dialog service.
    if (auto* dialogs = devices_.Engine.Dialogs; dialogs && !backups.empty())
        dialogs->ShowMessage(MessageKind::Information, "Find logical drives", backups);
}

}  // namespace tarvik::ui
