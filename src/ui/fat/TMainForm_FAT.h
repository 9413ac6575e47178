// The FAT browser: a drive as a folder tree (Root, Deleted, Lost, Searched) and a file list in
// four view styles, with the menus, toolbar and status bars that start every FAT operation.
// It owns the options, the device list and the drive list of the FAT half; the drive it
// shows fills the tree and the list through the engine's sinks (TreeSinkAdapter,
// FileListModel). All FAT work runs on the window thread and keeps it alive by pumping.
#pragma once

#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "fat/Options.h"
#include "ui/fat/FileListModel.h"
#include "ui/fat/TreeSinkAdapter.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarvik {
class TFATdrive;
}

namespace tarvik::ui {

class TDriveDlg;
class TDriveInfoDialog;
class TItemPropertiesDialog;
class TStatusDialog;
class TAboutDialog;
class TDialogSystemInfo;
class TFATSelectDialog;
class TPreviewDrvDialog;
class TViewerDialog;

// The notice after a device scan: the drives that cannot be opened (each with its image or
// device and the reason) and what to try, then the other notices of the boot sectors; "" when
// there is nothing to say.
std::string ScanNoticeText(const TDriveList& drives, const TDeviceList& devices,
                           const std::vector<std::string>& notices);

class TMainForm_FAT : public QMainWindow {
    Q_OBJECT
public:
    // engine: the context the browser's devices and drives carry (its dialogs, log, prompt).
    explicit TMainForm_FAT(EngineContext& engine, QWidget* parent = nullptr);
    ~TMainForm_FAT() override;

    void setAboutDialog(TAboutDialog* about) { about_ = about; }
    // Shows the window modally over the NTFS window, as its "FAT/FAT32" button does.
    void showModal();

    // Program-wide objects of the FAT half.
    EngineContext& Engine;
    TOptions Options;
    TDeviceList Devices;
    TDriveList Drives;
    TDevice* CurrentDevice = nullptr;
    TCustomDrive* CurrentDrive = nullptr;
    // CurrentDrive when it is a FAT drive, for the commands that follow its FATs; else null.
    TFATdrive* CurrentFat = nullptr;
    TreeNodeItem* CurrentNode = nullptr;
    TreeNodeItem *RootNode = nullptr, *DeletedNode = nullptr, *LostNode = nullptr, *SearchedNode = nullptr;
    int Mode = 0;  // 1 no drive open, 2 a drive is open
    int SortColumn = 0;
    bool SortAscending = true;
    int ChangeCount = 0;
    int FillLock = 0;
    bool DevicesPending = true;
    bool Activated = false;  // the window was activated once
    // Runs once, right after the window's first activation: the welcome dialog.
    std::function<void()> FirstActivation;

    // Widgets by their names, for the dialogs and the tests.
    QWidget* Toolbar1;
    QToolButton *ButtonOpenDrive, *ButtonSaveTo, *ButtonFind, *ButtonFindLostData, *ButtonParentDir,
        *ButtonViewIcon, *ButtonViewSmallIcon, *ButtonViewList, *ButtonViewReport, *ButtonHelp;
    QStackedWidget* Notebook1;
    QWidget *BrowserPage, *DummyPage;
    QTreeWidget* TreeView;
    QLabel *StatusBar3, *StatusBar2;
    QStackedWidget* ListPages;  // the details view and the icon/list view over one model
    QTreeView* ListView1;       // details
    QListView* ListIcons;       // large icons, small icons, list
    QStatusBar* StatusBar1;
    QLabel *StatusPanel0, *StatusPanel1, *StatusPanel2;
    QMenu *PopupMenuBrowseFile, *MenuViewAs;
    QAction *MenuDrive, *MenuOpenImage, *MenuRename, *MenuProperties, *MenuViewAsHex, *MenuViewAsText,
        *MenuSaveTo, *MenuFind, *MenuOptions, *MenuExit, *MenuSelectAll, *MenuInvertSelection, *MenuToolbar,
        *MenuStatusbar, *MenuLargeIcons, *MenuSmallIcons, *MenuList, *MenuDetails, *MenuArrangeByName,
        *MenuArrangeByDate, *MenuArrangeBySize, *MenuArrangeByType, *MenuArrangeDescending,
        *MenuArrangeAscending, *MenuDrvInfo, *MenuSysInfo, *MenuFindLostData, *MenuLostDeleted, *MenuHelpTopic,
        *MenuHomepage, *MenuAbout, *PopupSaveTo, *PopupProperties, *PopupRename, *PopupViewAsHex,
        *PopupViewAsText;

    FileListModel& listModel() { return list_; }
    TreeSinkAdapter& treeSink() { return *tree_; }
    TDriveDlg& driveDialog() { return *driveDlg_; }
    TFATSelectDialog& fatSelectDialog() { return *fatSelect_; }
    TViewerDialog& viewerDialog() { return *viewer_; }
    TStatusDialog& progressDialog() { return *status_; }
    TItemPropertiesDialog& itemPropertiesDialog() { return *properties_; }
    TDriveInfoDialog& driveInfoDialog() { return *driveInfo_; }
    // The list view that shows the current style.
    QAbstractItemView* currentListView() const;

    void SetMode(int M);
    // False when the scan was cancelled. Leaves the browser without a drive when the one it
    // showed was freed. What the volumes' boot sectors had to say comes in one notice after
    // the scan, volumes that cannot be opened first.
    bool ScanDevices();
    void UpdateMenus();
    void UpdateStatus();
    void BeginListFill() { ++FillLock; }
    void EndListFill() { if (FillLock > 0) --FillLock; }
    // Opens the drive at Index of Drives as the drive dialog does on OK.
    void OpenDrive(int Index, std::uint8_t FatChoice, bool SkipBad);
    // Attaches an image file to the drive map and rescans; false with a message when it
    // cannot be read.
    bool OpenImage(const QString& path);
    // The list of the node, after the debounce: what a selection change in the tree does.
    void TreeViewChange(QTreeWidgetItem* node);
    void ShowFolder(TreeNodeItem* node);
    void RefreshList();
    // Renames a list row's item unless a sibling has that name; false leaves the old caption.
    bool RenameItem(FileListRow& row, const std::string& text);
    // A node is in the Deleted branch when it is DeletedNode or lies below it.
    bool InDeletedBranch(const TreeNodeItem* node) const;
    // Whether a node's folder lists deleted items (and every subfolder): in the Deleted branch,
    // and in the Lost branch while "Deleted items in lost folders" is ticked.
    bool ShowsDeletedItems(const TreeNodeItem* node) const;
    // Ticks or clears "Deleted items in lost folders": the lost folders read their items again,
    // the deleted ones (with every subfolder) or the others, as the Deleted and Root branches
    // show the root folder.
    void ShowLostDeletedItems(bool on);
    // The name of a file or folder as the list shows it.
    std::string DisplayNameOf(TItem* item) const;
    void SetSort(int column, bool ascending);
    void SetViewStyle(int style);  // 0 icon, 1 small icon, 2 list, 3 report

public slots:
    void MenuDriveClick();
    void MenuOpenImageClick();
    void MenuRenameClick();
    void MenuPropertiesClick();
    void MenuViewAsHexClick();
    void MenuViewAsTextClick();
    void MenuSaveToClick();
    void MenuFindClick();
    void MenuOptionsClick();
    void MenuExitClick();
    void MenuSelectAllClick();
    void MenuInvertselectionClick();
    void MenuDrvInfoClick();
    void MenuSysInfoClick();
    void MenuFindLostDataClick();
    void MenuHelpTopicClick();
    void MenuKestruneHomepageClick();
    void MenuAboutClick();
    void ButtonParentDirClick();
    void ListView1DblClick();
    void ListView1ColumnClick(int column);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildBrowserPage();
    void buildStatusBar();
    void ApplyOptions();
    void ResetBrowser();
    void ForgetDrive();
    void EnterChildFolder(TCustomDirectory* folder);
    void TreeViewExpanding(QTreeWidgetItem* node);
    void TreeViewExpandedOrCollapsed(QTreeWidgetItem* node, bool expanded);
    void TreeViewEdited(QTreeWidgetItem* node);
    void ShowVirtualFolder(TreeNodeItem* node, TCustomDirectory* folder);
    void ViewAs(bool hex);
    void UpdateMemoryPanel();
    std::int32_t CompareRows(ListItem& a, ListItem& b) const;

    FileListModel list_;
    std::unique_ptr<TreeSinkAdapter> tree_;
    std::unique_ptr<TStatusDialog> status_;
    std::unique_ptr<TDriveDlg> driveDlg_;
    std::unique_ptr<TFATSelectDialog> fatSelect_;
    std::unique_ptr<TPreviewDrvDialog> preview_;
    std::unique_ptr<TViewerDialog> viewer_;
    std::unique_ptr<TItemPropertiesDialog> properties_;
    std::unique_ptr<TDriveInfoDialog> driveInfo_;
    TAboutDialog* about_ = nullptr;
    TDialogSystemInfo* sysInfo_ = nullptr;  // a child of the window, made at its first use
    QActionGroup* viewStyles_ = nullptr;
    bool editingNode_ = false;
};

}  // namespace tarvik::ui
