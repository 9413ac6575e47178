// The browser's drive and folder navigation: the device scan, opening a drive, the tree's
// selection, expansion and rename, the list's folder entry, parent folder, status and sort.
#include "ui/fat/TMainForm_FAT.h"

#include "devices/ImageDevices.h"
#include "diskio/DiskServices.h"
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"
#include "ports/ScopedPort.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TDriveDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace tarvik::ui {

namespace {

// Returns null when item itself is null.
TCustomDirectory* parentOf(TItem* item) { return item ? item->Parent : nullptr; }

// The message boxes of the boot sectors read while the drives are found, kept for the one
// notice after the scan: a box per volume and rescan would stop the scan each time.
class ScanNotices : public UserDialogs {
public:
    // next may be null, in which case every yes/no question is answered No.
    explicit ScanNotices(UserDialogs* next) : next_(next) {}
    // Distinct message texts, in the order they first arrive.
    std::vector<std::string> texts;
    void ShowMessage(MessageKind, const std::string&, const std::string& text) override {
        // Keeps only the text and drops any repeat; the kind and caption are discarded.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    }
    Answer AskYesNo(const std::string& caption, const std::string& text) override {
        return next_ ? next_->AskYesNo(caption, text) : Answer::No;
    }
    Answer AskYesNoAll(const std::string& caption, const std::string& text) override {
        return next_ ? next_->AskYesNoAll(caption, text) : Answer::No;
    }

private:
    UserDialogs* next_;
};

}  // namespace

// Builds the single warning shown after a scan. It lists each unreadable drive with its row text,
// start sector and reason, then adds the collected notices that do not repeat a failure reason. An
// empty result means there is nothing to report. With two unreadable drives the text starts "2
// volumes cannot be opened:" and uses "Their boot sectors".
std::string ScanNoticeText(const TDriveList& drives, const TDeviceList& devices,
                           const std::vector<std::string>& notices) {
    std::vector<std::string> unopened, reasons;
    for (std::int32_t i = 0; i < drives.Count(); ++i) {
        const TCustomDrive* drive = drives.Items(i);
        // Null entries and drives that opened are left out of the list.
        if (!drive || drive->Readable()) continue;
        const std::string why = drive->OpenFailure().empty() ? "no readable boot sector" : drive->OpenFailure();
        unopened.push_back("    " + DriveRowText(*drive, devices) + ", at sector " +
                           std::to_string(drive->StartSector) + ": " + why);
        // Stores the raw failure text, which may be empty, so that a notice repeating it is not
        // shown a second time below.
        reasons.push_back(drive->OpenFailure());
    }
    std::string text;
    if (!unopened.empty()) {
        const bool one = unopened.size() == 1;
        text = one ? "A volume cannot be opened:\n" : std::to_string(unopened.size()) + " volumes cannot be opened:\n";
        for (const std::string& line : unopened) text += line + "\n";
        text += std::string(one ? "Its boot sector" : "Their boot sectors") +
                " may be damaged or gone. \"Find logical drives...\" in the drive dialog searches a disk or image "
                "for the volumes it holds and rebuilds them.";
    }
    // The other notices of the boot sectors, each once, after what the failures said.
    for (const std::string& notice : notices) {
        if (std::find(reasons.begin(), reasons.end(), notice) != reasons.end()) continue;
        text += (text.empty() ? "" : "\n\n") + notice;
    }
    return text;
}

std::string TMainForm_FAT::DisplayNameOf(TItem* item) const {
    return item ? DisplayName(*item) : std::string();
}

// Returns the window to the no-drive state.
void TMainForm_FAT::ForgetDrive() {
    // The tree and the list point into the drive: they go before it does.
    TreeView->clear();
    list_.Clear();
    CurrentNode = RootNode = DeletedNode = LostNode = SearchedNode = nullptr;
    CurrentDrive = nullptr;
    CurrentFat = nullptr;
    CurrentDevice = nullptr;
    StatusBar2->clear();
    // Mode 1 also switches back to the dummy page.
    SetMode(1);
}

// Closes any open drive, empties both lists, finds the devices and then the drives on each device,
// with a progress dialog throughout. It returns false if the user cancelled in either phase;
// drives found before the cancel stay in Drives.
bool TMainForm_FAT::ScanDevices() {
    if (CurrentDrive) ForgetDrive();
    Drives.Clear();
    Devices.Clear();
    TStatusDialog& progress = *status_;
    progress.Setup({.Caption = "Scanning devices", .Line2 = "Please wait..."});
    progress.Show();
    // Lets the dialog paint before device detection starts.
    progress.PumpMessages();
    Devices.Detect(&progress);
    // notices is built while Engine.Dialogs still holds the previous port, so yes/no questions
    // asked during the scan reach that port.
    ScanNotices notices(Engine.Dialogs);
    if (!progress.Cancelled()) {
        // collected lives only for this block. The drive scan runs inside it, and the summary box
        // below is shown after it has ended.
        const ScopedPort<UserDialogs> collected(Engine.Dialogs, &notices);
        progress.Setup({.Caption = "Scanning drives", .Line2 = "Please wait..."});
        for (std::int32_t i = 0; i < Devices.Count(); ++i) {
            TDevice& device = *Devices.Items(i);
            progress.SetTexts("Scanning drives", "On device: " + device.Name, "Please wait...", "", "");
            progress.PumpMessages();
            // Cancelling is checked once per device, before that device is scanned.
            if (progress.Cancelled()) break;
            // The partitions of a disk image are found on the disk; their letters would list
            // them twice.
            if (Devices.PartitionOfListedDisk(device)) continue;
            Drives.DetectDrives(device);
        }
    }
    const bool cancelled = progress.Cancelled();
    progress.Hide();
    if (const std::string text = ScanNoticeText(Drives, Devices, notices.texts); !text.empty())
        Engine.ShowMessageBox(MessageKind::Warning, "Scanning drives", text);
    return !cancelled;
}

// Devices are scanned on the first use of the drive dialog. The flag is cleared before the scan,
// so a cancelled scan is not repeated, and the next click opens the dialog over the partial lists.
void TMainForm_FAT::MenuDriveClick() {
    if (DevicesPending) {
        DevicesPending = false;
        if (!ScanDevices()) return;
    }
    if (!driveDlg_->Execute()) return;
    OpenDrive(driveDlg_->SelectedDrive, driveDlg_->FatChoice, driveDlg_->SkipBad);
}

// Attaches the image file, then rescans everything so its volumes appear. It returns true even if
// that scan is cancelled, and false with an error box if the image cannot be attached.
bool TMainForm_FAT::OpenImage(const QString& path) {
    std::string error;
    if (!DisksOf(Engine).Map().attachImage(path.toStdString(), &error)) {
        Engine.ShowMessageBox(MessageKind::Error, "Open image", error);
        return false;
    }
    DevicesPending = false;
    ScanDevices();
    return true;
}

// A null drive leaves the current drive open, because the check comes before ForgetDrive. FAT
// settings are applied only when FatDriveOf finds a FAT drive. Mode 2 is set before the browser is
// filled, and UpdateMenus then runs on the new, empty list, which turns the selection items off.
void TMainForm_FAT::OpenDrive(int Index, std::uint8_t FatChoice, bool SkipBad) {
    TCustomDrive* drive = Drives.Items(Index);
    if (!drive) return;
    if (CurrentDrive) ForgetDrive();
    CurrentDrive = drive;
    CurrentDevice = drive->Device;
    CurrentFat = FatDriveOf(drive);
    if (TFATdrive* fat = CurrentFat) {
        // The choice can only name "no" or a copy the boot record has.
        fat->FatMode = FatModeOfChoice(FatChoice, fat->Layout.NumberOfFats, false);
        fat->SkipBadClusters = SkipBad;
        fat->SearchFolderContinuation = Options.SearchDeletedFolders;
    }
    StatusBar3->setText("Folders");
    Engine.Log("drive selected: " + drive->Name, 1);
    SetMode(2);
    ResetBrowser();
    list_.ClearColumns();
    drive->SetupColumns(list_);
    UpdateMenus();
    UpdateStatus();
}

// Requires CurrentDrive to be set. It resets sorting to column 0 ascending, has the drive fill the
// tree, and then finds the special nodes by comparing each top node's item pointer with the
// drive's folders. Any folder the drive did not add leaves its node pointer null.
void TMainForm_FAT::ResetBrowser() {
    list_.Clear();
    SortColumn = 0;
    SortAscending = true;
    ListView1->header()->setSortIndicator(0, Qt::AscendingOrder);
    TreeView->clearSelection();
    TreeView->clear();
    CurrentNode = RootNode = DeletedNode = LostNode = SearchedNode = nullptr;
    CurrentDrive->FillTree(*tree_);
    // The four top nodes in the order the drive adds them.
    TreeNodeItem* tops[4] = {};
    for (int i = 0; i < 4 && i < TreeView->topLevelItemCount(); ++i) tops[i] = nodeOf(TreeView->topLevelItem(i));
    for (TreeNodeItem* node : tops) {
        if (!node) continue;
        if (node->Data() == CurrentDrive->RootFolder.get()) RootNode = node;
        else if (node->Data() == CurrentDrive->DeletedFolder.get()) DeletedNode = node;
        else if (node->Data() == CurrentDrive->LostFolder.get()) LostNode = node;
        else if (node->Data() == CurrentDrive->SearchedFolder.get()) SearchedNode = node;
    }
    // Nothing is selected and the list stays empty until the user picks a node.
    TreeView->setCurrentItem(nullptr);
}

// True when node or one of its ancestors is DeletedNode.
bool TMainForm_FAT::InDeletedBranch(const TreeNodeItem* node) const {
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        if (n == DeletedNode) return DeletedNode != nullptr;
    return false;
}

// The Deleted branch always shows deleted items. The Lost branch shows them only while the Deleted
// items in lost folders menu item is checked.
bool TMainForm_FAT::ShowsDeletedItems(const TreeNodeItem* node) const {
    if (InDeletedBranch(node)) return true;
    if (!MenuLostDeleted->isChecked() || !LostNode) return false;
    for (const QTreeWidgetItem* n = node; n; n = n->parent())
        if (n == LostNode) return true;
    return false;
}

// Debounces tree changes. Each call takes a new count and runs a nested event loop in 10 ms steps
// for up to 100 ms, so a later change runs inside that loop and raises the count. For changes at 0
// and 40 ms, the second one waits its 100 ms, fills the list and resets the count to 0. The first
// then resumes, sees 0 instead of 1, and returns.
void TMainForm_FAT::TreeViewChange(QTreeWidgetItem*) {
    const int mine = ++ChangeCount;
    QElapsedTimer waited;
    waited.start();
    // A newer change within 100 ms takes over: scrolling through the tree fills the list
    // only for the node where it stops.
    while (waited.elapsed() <= 100 && ChangeCount == mine) {
        QEventLoop pause;
        QTimer::singleShot(10, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (ChangeCount != mine) return;
    TreeNodeItem* node = nodeOf(TreeView->currentItem());
    if (TreeView->isVisible() && node && CurrentDrive) ShowFolder(node);
    ChangeCount = 0;
}

// A node without an item empties the list. A node whose item is not a folder leaves both the list
// and CurrentNode unchanged.
void TMainForm_FAT::ShowFolder(TreeNodeItem* node) {
    if (!node->Data()) {
        list_.Clear();
        return;
    }
    auto* folder = FolderOf(node->Data());
    if (!folder) return;
    list_.setDeletedMode(ShowsDeletedItems(node));
    folder->FillListView(list_, ShowsDeletedItems(node));
    CurrentNode = node;
    UpdateStatus();
    UpdateMenus();
}

// ExpandNode may throw. In that case the error is shown and the node is collapsed with the tree's
// signals blocked, so no expand or collapse handler runs and the icon stays closed.
void TMainForm_FAT::TreeViewExpanding(QTreeWidgetItem* item) {
    TreeNodeItem* node = nodeOf(item);
    if (!node) return;
    if (auto* folder = FolderOf(node->Data())) {
        try {
            folder->ExpandNode(*tree_, node, ShowsDeletedItems(node));
        } catch (const std::exception& e) {
            Engine.ShowMessageBox(MessageKind::Error, "Error", e.what());
            const QSignalBlocker quiet(TreeView);
            node->setExpanded(false);
            return;
        }
    }
    TreeViewExpandedOrCollapsed(node, true);
}

// The Deleted, Lost and Searched nodes keep their own icons. Other folders switch between the open
// and closed pictures, using the grey ones when the folder is flagged deleted.
void TMainForm_FAT::TreeViewExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded) {
    TreeNodeItem* node = nodeOf(item);
    if (!node || node == DeletedNode || node == LostNode || node == SearchedNode) return;
    auto* folder = FolderOf(node->Data());
    const bool deleted = folder && (folder->ItemFlags & kItemDeleted);
    const int image = expanded ? (deleted ? kImageDeletedFolderOpen : kImageFolderOpen)
                               : (deleted ? kImageDeletedFolder : kImageFolder);
    // Blocks the tree's signals while the images change, so no item-change signal fires.
    const QSignalBlocker quiet(TreeView);
    node->SetImages(image, image);
}

// Acts only after MenuRenameClick has started a tree edit, and writes the edited text only into
// folder items.
void TMainForm_FAT::TreeViewEdited(QTreeWidgetItem* item) {
    if (!editingNode_) return;
    TreeNodeItem* node = nodeOf(item);
    if (auto* folder = node ? FolderOf(node->Data()) : nullptr)
        folder->SetName(node->Text());
}

// Moves CurrentNode to the child node holding folder, without changing the tree's current item. If
// no child matches, CurrentNode stays where it was.
void TMainForm_FAT::EnterChildFolder(TCustomDirectory* folder) {
    if (!CurrentNode) return;
    if (!CurrentNode->isExpanded()) CurrentNode->setExpanded(true);  // ExpandNode adds the children
    for (int i = 0; i < CurrentNode->childCount(); ++i) {
        TreeNodeItem* child = nodeOf(CurrentNode->child(i));
        if (child && child->Data() == folder) {
            CurrentNode = child;
            break;
        }
    }
}

// Opens the first selected row if it is a folder and fills the list directly, without going
// through the tree's debounce.
void TMainForm_FAT::ListView1DblClick() {
    const auto selected = list_.selectedRows();
    if (selected.empty()) return;
    auto* folder = FolderOf(selected.front()->Data());
    if (!folder) return;
    EnterChildFolder(folder);
    list_.setDeletedMode(ShowsDeletedItems(CurrentNode));
    folder->FillListView(list_, ShowsDeletedItems(CurrentNode));
    currentListView()->setFocus();
    UpdateStatus();
    UpdateMenus();
}

// The parent node's folder is listed with the Deleted and Lost rules for that node. CurrentNode
// moves to the parent even when the parent holds no folder.
void TMainForm_FAT::ButtonParentDirClick() {
    if (!CurrentNode || !CurrentNode->parent()) return;
    TreeNodeItem* parent = nodeOf(CurrentNode->parent());
    {
        const QSignalBlocker quiet(TreeView);  // the list is filled here, not after the debounce
        TreeView->setCurrentItem(parent);
    }
    if (auto* folder = FolderOf(parent->Data())) {
        list_.setDeletedMode(ShowsDeletedItems(parent));
        folder->FillListView(list_, ShowsDeletedItems(parent));
    }
    currentListView()->setFocus();
    CurrentNode = parent;
    UpdateStatus();
}

// Does nothing while FillLock is above 0. It adds the sizes of file rows, the selected ones or all
// of them when none are selected, and shows whole kilobytes rounded down, so 3000 bytes show as 2
// KB. Totals above 4 GiB wrap around.
void TMainForm_FAT::UpdateStatus() {
    if (FillLock > 0) return;
    auto* folder = CurrentNode ? FolderOf(CurrentNode->Data()) : nullptr;
    if (folder)
        StatusBar2->setText(QString::fromStdString("Content of '" + ShortenPath(folder->GetPath(nullptr), 15) + "'"));
    const auto selected = list_.selectedRows();
    std::uint32_t bytes = 0;  // added as 32-bit numbers, as the engine's sizes are
    auto add = [&](ListItem* row) {
        if (const TCustomFile* file = row->Data() ? row->Data()->AsFile() : nullptr) bytes += file->Size;
    };
    if (selected.empty()) {
        for (std::size_t i = 0; i < list_.Count(); ++i) add(list_.Item(i));
        StatusPanel0->setText(QString("%1 Object(s)").arg(list_.Count()));
    } else {
        for (FileListRow* row : selected) add(row);
        StatusPanel0->setText(QString("%1 Object(s) selected").arg(selected.size()));
    }
    StatusPanel1->setText(QString("%1 KB").arg(bytes >> 10));
    // The parent button is enabled only when the listed folder has a parent.
    ButtonParentDir->setEnabled(folder && folder->Parent);
}

// Rows without an item, or whose item has no parent, compare equal. Otherwise a's parent compares
// the two on SortColumn, and the result is negated for descending order.
std::int32_t TMainForm_FAT::CompareRows(ListItem& a, ListItem& b) const {
    if (!a.Data() || !b.Data()) return 0;
    TCustomDirectory* parent = parentOf(a.Data());
    if (!parent) return 0;
    const std::int32_t order = parent->CompareItems(a, b, std::uint32_t(SortColumn));
    return SortAscending ? order : -order;
}

void TMainForm_FAT::SetSort(int column, bool ascending) {
    SortColumn = column;
    SortAscending = ascending;
    ListView1->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    list_.Sort();
}

// Clicking the sorted column flips its direction, and any other column starts ascending. With
// column 2 ascending, clicking 2 sorts descending and clicking 0 sorts ascending.
void TMainForm_FAT::ListView1ColumnClick(int column) {
    SetSort(column, column == SortColumn ? !SortAscending : true);
}

// Refuses a name that another sibling already shows, comparing display names exactly. It then
// restores the caption and returns false. For an item with no parent, it returns true without
// renaming the item.
bool TMainForm_FAT::RenameItem(FileListRow& row, const std::string& text) {
    TItem* item = row.Data();
    TCustomDirectory* parent = parentOf(item);
    if (!parent) return true;  // nothing to check against; the caption takes the text
    if (parent->Children) {
        for (const auto& sibling : *parent->Children) {
            if (sibling.get() == item || DisplayNameOf(sibling.get()) != text) continue;
            Engine.ShowMessageBox(MessageKind::Information, "Rename",
                           DisplayNameOf(item) +
                               " cannot be renamed: an item with this name already exists. Please choose another name.");
            row.SetCaption(DisplayNameOf(item));
            return false;
        }
    }
    if (item) item->SetName(text);
    return true;
}

void TMainForm_FAT::MenuRenameClick() {
    QAbstractItemView* view = currentListView();
    // The list is renamed when it has focus or the tree does not; only a single selected row is
    // edited, in its first column.
    if (view->hasFocus() || !TreeView->hasFocus()) {
        const auto selected = list_.selectedRows();
        if (selected.size() == 1) {
            const QModelIndex index = list_.index(selected.front()->row(), 0);
            view->setCurrentIndex(index);
            view->edit(index);
        }
        return;
    }
    if (QTreeWidgetItem* node = TreeView->currentItem()) {
        // The node is made editable and editingNode_ is set, which TreeViewEdited needs before it
        // writes the new name back.
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        editingNode_ = true;
        TreeView->editItem(node);
    }
}

}  // namespace tarvik::ui
