// The browser's commands on a selection or a drive: properties, view as hex or text, save,
// find, lost data, options, selection, information, help and exit.
#include "ui/fat/TMainForm_FAT.h"

#include "app/core/Settings.h"
#include "devices/Device.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/Desktop.h"
#include "ports/EngineContext.h"
#include "ui/TAboutDialog.h"
#include "ui/TDialogSystemInfo.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TDriveInfoDialog.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "ui/fat/TOptionsDialog.h"
#include "ui/fat/TViewerDialog.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>
#include <QTreeWidget>

namespace tarvik::ui {

void TMainForm_FAT::MenuOpenImageClick() {
    const QString path = QFileDialog::getOpenFileName(this, "Open image", QString(), "Disk and volume images (*.img *.ima *.dd *.raw *.bin *.iso *.E01 *.e01 *.001 *.000 *.aa);;All files (*)");
    if (path.isEmpty() || !OpenImage(path)) return;
    if (!driveDlg_->Execute()) return;
    OpenDrive(driveDlg_->SelectedDrive, driveDlg_->FatChoice, driveDlg_->SkipBad);
}

void TMainForm_FAT::MenuPropertiesClick() {
    const auto selected = list_.selectedRows();
    if (selected.size() != 1 || !selected.front()->Data()) return;
    FileListRow* row = selected.front();
    TItem* item = row->Data();
    std::optional<ItemProperties> shown = item->Properties();
    if (!shown) return;
    TItemPropertiesDialog& dialog = *properties_;
    dialog.ItemName = shown->Name;
    dialog.ItemSize = shown->Size.value_or(0);
    dialog.SizeBits = shown->SizeBits;
    dialog.ItemCluster = shown->FirstCluster;
    dialog.SizeEditable = shown->Size.has_value();  // a folder's size is ignored
    dialog.RecoverableConsecutive = shown->RecoverableConsecutive;
    dialog.RecoverableFree = shown->RecoverableFree;
    dialog.Details = shown->Details;
    if (!dialog.Execute()) return;
    ItemProperties edited = *shown;
    edited.Name = dialog.ItemName;
    if (edited.Size) edited.Size = dialog.ItemSize;
    edited.FirstCluster = dialog.ItemCluster;
    item->ApplyProperties(edited, *row);
}

void TMainForm_FAT::ViewAs(bool hex) {
    const auto selected = list_.selectedRows();
    if (!CurrentDrive || selected.size() != 1 || !selected.front()->Data()) return;
    TItem* item = selected.front()->Data();
    const bool deleted = ShowsDeletedItems(nodeOf(TreeView->currentItem()));
    fatSelect_->FillModes(CurrentDrive->FatCopies(), deleted ? TFatMode::Consecutive() : CurrentDrive->LiveFatMode());
    // A folder opens nothing: asked before the choice of FAT, so nothing is shown for it.
    if (!item->OpenBytes(TFatMode::Consecutive()) || !fatSelect_->Execute()) return;
    if (hex)
        viewer_->ShowHex(DisplayNameOf(item), item->OpenBytes(fatSelect_->FatMode));
    else
        viewer_->ShowText(DisplayNameOf(item), item->OpenBytes(fatSelect_->FatMode));
}

void TMainForm_FAT::MenuViewAsHexClick() { ViewAs(true); }
void TMainForm_FAT::MenuViewAsTextClick() { ViewAs(false); }

void TMainForm_FAT::MenuSaveToClick() {
    const auto selected = list_.selectedRows();
    if (selected.empty() || !selected.front()->Data()) return;
    if (TCustomDrive* drive = selected.front()->Data()->Drive) drive->SaveSelected(list_);
}

void TMainForm_FAT::ShowVirtualFolder(TreeNodeItem* node, TCustomDirectory* folder) {
    if (!node || !folder) return;
    node->SetHasChildren(folder->HasChildFolders());
    node->setExpanded(false);
    TreeView->setCurrentItem(node);
    TreeView->setFocus();
    node->setExpanded(true);
    ShowFolder(node);
}

void TMainForm_FAT::MenuFindLostDataClick() {
    if (!CurrentDrive || !LostNode) return;
    // The search frees the items of the Lost folder: no row or node may point at them.
    for (const QTreeWidgetItem* node = CurrentNode; node; node = node->parent())
        if (node == LostNode) {
            const QSignalBlocker quiet(TreeView);
            TreeView->setCurrentItem(LostNode);
            list_.Clear();
            CurrentNode = LostNode;
            break;
        }
    tree_->DeleteChildren(LostNode);
    CurrentDrive->FindLostData(*status_);
    ShowVirtualFolder(LostNode, CurrentDrive->LostFolder.get());
}

void TMainForm_FAT::ShowLostDeletedItems(bool) {
    TFATdrive* drive = CurrentFat;
    if (!drive || !LostNode) return;
    // The lost folders read their items again: no row or node may point at those read before.
    bool inLost = false;
    for (const QTreeWidgetItem* node = CurrentNode; node && !inLost; node = node->parent()) inLost = node == LostNode;
    if (inLost) {
        const QSignalBlocker quiet(TreeView);
        TreeView->setCurrentItem(LostNode);
        list_.Clear();
        CurrentNode = LostNode;
    }
    tree_->DeleteChildren(LostNode);
    drive->ForgetLostFolderItems();
    if (inLost) {
        ShowVirtualFolder(LostNode, drive->LostFolder.get());
        return;
    }
    const QSignalBlocker quiet(TreeView);
    LostNode->setExpanded(false);
    LostNode->SetHasChildren(drive->LostFolder->HasChildFolders());
}

void TMainForm_FAT::MenuFindClick() {
    if (!CurrentDrive || !SearchedNode) return;
    tree_->DeleteChildren(SearchedNode);
    if (!CurrentDrive->Find()) return;
    ShowVirtualFolder(SearchedNode, CurrentDrive->SearchedFolder.get());
}

void TMainForm_FAT::ApplyOptions() {
    tarvik::ApplyOptions(Options, Devices.Engine);
    // Folders read from now on follow the switch; those already read keep their items.
    if (CurrentFat) CurrentFat->SearchFolderContinuation = Options.SearchDeletedFolders;
    const QFont font = FontOf(Options.FileListFont, QApplication::font());
    TreeView->setFont(font);
    ListView1->setFont(font);
    ListIcons->setFont(font);
}

void TMainForm_FAT::RefreshList() {
    if (!CurrentNode) return;
    if (auto* folder = FolderOf(CurrentNode->Data())) {
        list_.setDeletedMode(ShowsDeletedItems(CurrentNode));
        folder->FillListView(list_, ShowsDeletedItems(CurrentNode));
    }
    UpdateStatus();
}

void TMainForm_FAT::MenuOptionsClick() {
    if (!TOptionsDialog::Edit(Engine, Options, this)) return;
    ApplyOptions();
    RefreshList();
}

void TMainForm_FAT::MenuExitClick() { QApplication::quit(); }

void TMainForm_FAT::MenuSelectAllClick() {
    if (list_.rowCount() > 0)
        list_.selection()->select(QItemSelection(list_.index(0, 0), list_.index(list_.rowCount() - 1, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    UpdateMenus();
    UpdateStatus();
}

void TMainForm_FAT::MenuInvertselectionClick() {
    if (list_.rowCount() > 0)
        list_.selection()->select(QItemSelection(list_.index(0, 0), list_.index(list_.rowCount() - 1, 0)),
                                  QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TMainForm_FAT::MenuDrvInfoClick() {
    if (!CurrentDevice) return;
    driveInfo_->Execute(*CurrentDevice);
}

void TMainForm_FAT::MenuSysInfoClick() {
    // Made at the first request and kept: it shows the machine as it was then.
    if (!sysInfo_) sysInfo_ = new TDialogSystemInfo(Engine, this);
    sysInfo_->ShowSystemInfo();
}

void TMainForm_FAT::MenuHelpTopicClick() { ShellOpen(Settings().HelpURL); }
void TMainForm_FAT::MenuKestruneHomepageClick() { ShellOpen(Settings().HomePageURL); }

void TMainForm_FAT::MenuAboutClick() {
    if (about_) about_->exec();
}

}  // namespace tarvik::ui
