// The browser's menus and their states: the main menu and the pop-up menu with captions,
// shortcuts and hints, what each mode enables (SetMode) and what the list's selection allows
// (UpdateMenus).
#include "ui/fat/TMainForm_FAT.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>

namespace tarvik::ui {

namespace {

// Adds an action with its caption and status-bar hint to menu. The shortcut is set only when one
// is given, because a default-built QKeySequence is empty.
QAction* item(QMenu* menu, const QString& caption, const QString& hint, QKeySequence shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setStatusTip(hint);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

}  // namespace

// Creates every menu and stores each action in a member, which SetMode and UpdateMenus later
// enable or disable, so this must run before either of them. The toolbar and status bar toggles
// are connected to Toolbar1 and StatusBar1, which must already exist when this runs.
void TMainForm_FAT::buildMenus() {
    QMenu* object = menuBar()->addMenu("&Object");
    MenuDrive = item(object, "&Drive...", "Select a logical drive to access", QKeySequence("Ctrl+O"));
    MenuOpenImage = item(object, "Open &image...", "Open a disk or volume image file and select a drive on it",
                         QKeySequence("Ctrl+I"));
    object->addSeparator();
    MenuRename = item(object, "&Rename...", "Rename selected file or folder", QKeySequence(Qt::Key_F2));
    MenuProperties = item(object, "&Properties...", "Set properties of selected file or folder");
    MenuViewAs = object->addMenu("&View as...");
    MenuViewAsHex = item(MenuViewAs, "&hex dump...", "View file as hex dump");
    MenuViewAsText = item(MenuViewAs, "&text...", "View file as text");
    MenuSaveTo = item(object, "&Save to...", "Save selected files and folders", QKeySequence("Ctrl+S"));
    object->addSeparator();
    MenuFind = item(object, "&Find...", "Search for specific files and directories in the deleted, lost and root folders");
    object->addSeparator();
    MenuOptions = item(object, "&Options...", "Set program options");
    object->addSeparator();
    MenuExit = item(object, "E&xit", "Quit the application");

    QMenu* edit = menuBar()->addMenu("&Edit");
    MenuSelectAll = item(edit, "Select &all", "Select all items", QKeySequence("Ctrl+A"));
    MenuInvertSelection = item(edit, "&Invert selection", "Invert the selected items");

    QMenu* view = menuBar()->addMenu("&View");
    MenuToolbar = item(view, "&Toolbar", "Toggle the display of the toolbar");
    MenuStatusbar = item(view, "Stat&us bar", "Toggle the display of the status bar");
    // Both start checked. Their toggled signals are connected only further down, so this initial
    // check does not touch the bars.
    for (QAction* a : {MenuToolbar, MenuStatusbar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    view->addSeparator();
    // A QActionGroup is exclusive by default, so checking one view style unchecks the other three.
    viewStyles_ = new QActionGroup(this);
    MenuLargeIcons = item(view, "&Large Icons", "Display items as large icons");
    MenuSmallIcons = item(view, "&Small Icons", "Display items as small icons");
    MenuList = item(view, "L&ist", "Display items as list");
    MenuDetails = item(view, "&Details", "Display items as detailed report");
    // The counter gives each action its style index, captured by value: Large Icons 0, Small Icons
    // 1, List 2, Details 3.
    int style = 0;
    for (QAction* a : {MenuLargeIcons, MenuSmallIcons, MenuList, MenuDetails}) {
        a->setCheckable(true);
        viewStyles_->addAction(a);
        connect(a, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
        ++style;
    }
    // setChecked does not emit triggered, so SetViewStyle is not called here; only the check mark
    // starts on Details.
    MenuDetails->setChecked(true);
    view->addSeparator();
    QMenu* arrange = view->addMenu("&Arrange items...");
    MenuArrangeByName = arrange->addAction("by &name");
    MenuArrangeByDate = arrange->addAction("by &date");
    MenuArrangeBySize = arrange->addAction("by &size");
    MenuArrangeByType = arrange->addAction("by &type");
    arrange->addSeparator();
    MenuArrangeDescending = arrange->addAction("&descending order");
    MenuArrangeAscending = arrange->addAction("&ascending order");

    QMenu* info = menuBar()->addMenu("&Info");
    MenuDrvInfo = item(info, "&Drive info...", "Show physical drive information");
    info->addSeparator();
    MenuSysInfo = item(info, "&System info...", "Show system information");

    QMenu* tools = menuBar()->addMenu("&Tools");
    MenuFindLostData = item(tools, "&Find lost data...", "Find lost data on selected drive");
    MenuLostDeleted = item(tools, "&Deleted items in lost folders",
                           "Show the items deleted in lost folders, in place of their other files");
    MenuLostDeleted->setCheckable(true);

    QMenu* help = menuBar()->addMenu("&Help");
    MenuHelpTopic = item(help, "&Help topics", "List help topics", QKeySequence(Qt::Key_F1));
    help->addSeparator();
    MenuHomepage = item(help, "Home &page", "Go to Tarvik homepage");
    help->addSeparator();
    MenuAbout = help->addAction("&About...");

    // The pop-up menu reuses the main items' hints through their status tips, and the table below
    // gives each pop-up item the same slot as its main-menu twin.
    PopupMenuBrowseFile = new QMenu(this);
    PopupSaveTo = item(PopupMenuBrowseFile, "&Save  to...", MenuSaveTo->statusTip());
    PopupMenuBrowseFile->addSeparator();
    PopupProperties = item(PopupMenuBrowseFile, "&Properties...", MenuProperties->statusTip());
    PopupRename = item(PopupMenuBrowseFile, "&Rename...", MenuRename->statusTip());
    PopupMenuBrowseFile->addSeparator();
    PopupViewAsHex = item(PopupMenuBrowseFile, "View as &hex dump...", MenuViewAsHex->statusTip());
    PopupViewAsText = item(PopupMenuBrowseFile, "View as &text...", MenuViewAsText->statusTip());

    // Pairs each action with the member slot its triggered signal calls. Rename, Properties, Save
    // to and both View as entries appear twice, once for each menu.
    const std::pair<QAction*, void (TMainForm_FAT::*)()> commands[] = {
        {MenuDrive, &TMainForm_FAT::MenuDriveClick},
        {MenuOpenImage, &TMainForm_FAT::MenuOpenImageClick},
        {MenuRename, &TMainForm_FAT::MenuRenameClick},
        {MenuProperties, &TMainForm_FAT::MenuPropertiesClick},
        {MenuViewAsHex, &TMainForm_FAT::MenuViewAsHexClick},
        {MenuViewAsText, &TMainForm_FAT::MenuViewAsTextClick},
        {MenuSaveTo, &TMainForm_FAT::MenuSaveToClick},
        {MenuFind, &TMainForm_FAT::MenuFindClick},
        {MenuOptions, &TMainForm_FAT::MenuOptionsClick},
        {MenuExit, &TMainForm_FAT::MenuExitClick},
        {MenuSelectAll, &TMainForm_FAT::MenuSelectAllClick},
        {MenuInvertSelection, &TMainForm_FAT::MenuInvertselectionClick},
        {MenuDrvInfo, &TMainForm_FAT::MenuDrvInfoClick},
        {MenuSysInfo, &TMainForm_FAT::MenuSysInfoClick},
        {MenuFindLostData, &TMainForm_FAT::MenuFindLostDataClick},
        {MenuHelpTopic, &TMainForm_FAT::MenuHelpTopicClick},
        {MenuHomepage, &TMainForm_FAT::MenuKestruneHomepageClick},
        {MenuAbout, &TMainForm_FAT::MenuAboutClick},
        {PopupSaveTo, &TMainForm_FAT::MenuSaveToClick},
        {PopupProperties, &TMainForm_FAT::MenuPropertiesClick},
        {PopupRename, &TMainForm_FAT::MenuRenameClick},
        {PopupViewAsHex, &TMainForm_FAT::MenuViewAsHexClick},
        {PopupViewAsText, &TMainForm_FAT::MenuViewAsTextClick},
    };
    for (const auto& [action, slot] : commands) connect(action, &QAction::triggered, this, slot);
    // Uses toggled rather than triggered, so checking the item from code also updates the view.
    connect(MenuLostDeleted, &QAction::toggled, this, &TMainForm_FAT::ShowLostDeletedItems);
    connect(MenuToolbar, &QAction::toggled, Toolbar1, &QWidget::setVisible);
    connect(MenuStatusbar, &QAction::toggled, StatusBar1, &QWidget::setVisible);
    // The numbers are list column indexes: name 0, size 1, date 2, type 5. Choosing a column
    // always sorts ascending.
    connect(MenuArrangeByName, &QAction::triggered, this, [this] { SetSort(0, SortAscending); });
    connect(MenuArrangeBySize, &QAction::triggered, this, [this] { SetSort(1, SortAscending); });
    connect(MenuArrangeByDate, &QAction::triggered, this, [this] { SetSort(2, SortAscending); });
    connect(MenuArrangeByType, &QAction::triggered, this, [this] { SetSort(5, SortAscending); });
    // These keep the current SortColumn and change only the direction.
    connect(MenuArrangeDescending, &QAction::triggered, this, [this] { SetSort(SortColumn, false); });
    connect(MenuArrangeAscending, &QAction::triggered, this, [this] { SetSort(SortColumn, true); });
}

// Mode 1 means no drive is open: only Exit, Drive, Open image, Options, System info and the view
// buttons work, and the dummy page is shown. Any other mode shows the browser page and also
// enables the items that need a drive but no selection.
void TMainForm_FAT::SetMode(int M) {
    Mode = M;
    // Everything off but the items under Help, View and Arrange; then what works without a
    // drive; UpdateMenus adds what a selection allows.
    for (QAction* a : {MenuDrive, MenuOpenImage, MenuRename, MenuProperties, MenuViewAsHex, MenuViewAsText,
                       MenuSaveTo, MenuFind, MenuOptions, MenuExit, MenuSelectAll, MenuInvertSelection, MenuDrvInfo,
                       MenuSysInfo, MenuFindLostData, MenuLostDeleted, PopupSaveTo, PopupProperties, PopupRename, PopupViewAsHex,
                       PopupViewAsText})
        a->setEnabled(false);
    MenuViewAs->setEnabled(false);
    // Buttons that need a drive or a selection start off, as the menu items above do.
    for (QToolButton* b : {ButtonSaveTo, ButtonFind, ButtonFindLostData, ButtonParentDir}) b->setEnabled(false);
    for (QAction* a : {MenuExit, MenuDrive, MenuOpenImage, MenuOptions, MenuSysInfo}) a->setEnabled(true);
    MenuViewAs->menuAction()->setEnabled(true);
    for (QToolButton* b : {ButtonOpenDrive, ButtonHelp, ButtonViewIcon, ButtonViewSmallIcon, ButtonViewList, ButtonViewReport})
        b->setEnabled(true);
    // Mode 1 stops here, so the drive-dependent items set below stay off.
    if (M == 1) {
        Notebook1->setCurrentWidget(DummyPage);
        return;
    }
    Notebook1->setCurrentWidget(BrowserPage);
    for (QAction* a : {MenuSelectAll, MenuInvertSelection, MenuFindLostData, MenuLostDeleted, MenuDrvInfo, MenuFind})
        a->setEnabled(true);
    ButtonFind->setEnabled(true);
    ButtonFindLostData->setEnabled(true);
}

// Selection-dependent items work only in mode 2. Save to needs at least one selected row, Rename
// and Properties exactly one, and View as exactly one row holding a file. For example, two
// selected files enable only Save to.
void TMainForm_FAT::UpdateMenus() {
    const auto selected = list_.selectedRows();
    const bool any = !selected.empty();
    for (QAction* a : {MenuSaveTo, PopupSaveTo}) a->setEnabled(any && Mode == 2);
    ButtonSaveTo->setEnabled(any && Mode == 2);
    const bool one = selected.size() == 1 && Mode == 2;
    for (QAction* a : {MenuRename, PopupRename, MenuProperties, PopupProperties}) a->setEnabled(one);
    // Data() is tested before AsFile() is called, so a selected row without an item leaves View as
    // off.
    const bool file = one && selected.front()->Data() && selected.front()->Data()->AsFile();
    for (QAction* a : {MenuViewAsHex, MenuViewAsText, PopupViewAsHex, PopupViewAsText}) a->setEnabled(file);
}

}  // namespace tarvik::ui
