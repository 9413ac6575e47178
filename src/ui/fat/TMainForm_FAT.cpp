// The browser window's construction: layout, toolbar, status bars, and the events that route
// to the commands (BrowserMenus.cpp, BrowserNavigation.cpp, BrowserCommands.cpp).
#include "ui/fat/TMainForm_FAT.h"

#include "exfat/ExfatDrive.h"
#include "fat/FatDrive.h"
#include "platform/ProcessMemory.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/BrowserIcons.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TDriveInfoDialog.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "ui/fat/TPreviewDrvDialog.h"
#include "ui/fat/TViewerDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {

// The window's own hint, in the first status panel where no control has one to show.
const char* const kFormHint = "Press F1 for help";

// A panel of the status bar, sunken as the classic bars draw them.
QLabel* panel(int width) {
    auto* label = new QLabel;
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // A width of 0 leaves the panel's width to its layout.
    if (width > 0) label->setMinimumWidth(width);
    return label;
}

}  // namespace

TMainForm_FAT::TMainForm_FAT(EngineContext& engine, QWidget* parent)
    : QMainWindow(parent), Engine(engine), Devices(engine), Drives(FatDriveClass(), ExfatDriveClass()) {
    setWindowTitle("FAT/FAT32");
    resize(820, 500);
    status_ = std::make_unique<TStatusDialog>(this, Engine.clock());
    preview_ = std::make_unique<TPreviewDrvDialog>(this);
    fatSelect_ = std::make_unique<TFATSelectDialog>(this);
    viewer_ = std::make_unique<TViewerDialog>(this);
    properties_ = std::make_unique<TItemPropertiesDialog>(this);
    driveInfo_ = std::make_unique<TDriveInfoDialog>(this);
    // preview_ and status_ are created before driveDlg_, which takes the preview dialog by
    // reference and the status dialog by pointer. The lambda lets it ask this window to scan the
    // devices again.
    driveDlg_ = std::make_unique<TDriveDlg>(Devices, Drives, [this] { return ScanDevices(); }, *preview_, this,
                                            status_.get());

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(Toolbar1);
    Notebook1 = new QStackedWidget;
    buildBrowserPage();
    // Without a drive the page says how to get one.
    DummyPage = new QWidget;
    auto* hint = new QLabel("Choose Object > Drive... (Ctrl+O) to open a FAT drive,\n"
                            "or Object > Open image... (Ctrl+I) to open a disk or volume image file.");
    hint->setAlignment(Qt::AlignCenter);
    hint->setEnabled(false);
    auto* dummyLayout = new QVBoxLayout(DummyPage);
    dummyLayout->addWidget(hint);
    // The browser is page 0 and the hint page is page 1.
    Notebook1->addWidget(BrowserPage);
    Notebook1->addWidget(DummyPage);
    layout->addWidget(Notebook1, 1);
    setCentralWidget(central);
    buildStatusBar();
    buildMenus();

    // Start-up: the options first, so the disk switches hold before any disk is read. A
    // failure is shown, and the window opens all the same.
    try {
        // Loaded before any drive is opened, so its disk switches are in force for the first read.
        Options.Load(Engine);
        ApplyOptions();
        Engine.Log("application started", 1);
    } catch (const std::exception& e) {
        Engine.ShowMessageBox(MessageKind::Error, "Error",
                       std::string("An exception has occured while starting application:\n") + e.what());
    }
    // Runs even when loading the options failed.
    SetMode(1);
    StatusPanel0->setText(kFormHint);

    // The timer is parented to the window, so it stops with the window. It refreshes the memory
    // panel every 3 seconds; the direct call fills the panel at once.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TMainForm_FAT::UpdateMemoryPanel);
    timer->start(3000);
    UpdateMemoryPanel();
}

TMainForm_FAT::~TMainForm_FAT() {
    // The tree's nodes point at the drives' folders: they go first.
    TreeView->clear();
    // The list's rows are cleared as well, before the members they refer to are destroyed.
    list_.Clear();
}

void TMainForm_FAT::showModal() {
    // Application-modal: other windows of the program take no input while the browser is open;
    // raise and activateWindow bring it to the front.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void TMainForm_FAT::buildToolbar() {
    Toolbar1 = new QWidget;
    // The buttons are placed by hand at fixed x positions with no layout, so they keep their
    // places when the window is resized.
    Toolbar1->setFixedHeight(41);
    auto button = [this](ToolGlyph glyph, int x, const QString& hint) {
        auto* b = new QToolButton(Toolbar1);
        b->setIcon(toolGlyph(glyph));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        b->setGeometry(x, 8, 25, 25);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        return b;
    };
    ButtonOpenDrive = button(ToolGlyph::OpenDrive, 12, "Open drive");
    ButtonSaveTo = button(ToolGlyph::Save, 37, "Save file/directory");
    ButtonFind = button(ToolGlyph::Find, 62, "Find files");
    ButtonFindLostData = button(ToolGlyph::FindLost, 96, "Find lost data");
    ButtonParentDir = button(ToolGlyph::ParentDir, 208, "Go to parent directory");
    ButtonViewIcon = button(ToolGlyph::ViewIcon, 245, "Icon view");
    ButtonViewSmallIcon = button(ToolGlyph::ViewSmallIcon, 270, "Small icon view");
    ButtonViewList = button(ToolGlyph::ViewList, 295, "List view");
    ButtonViewReport = button(ToolGlyph::ViewReport, 320, "Details view");
    ButtonHelp = button(ToolGlyph::Help, 416, "Help");
    // The five command buttons start disabled; the help and view buttons are usable from the
    // start.
    for (QToolButton* b : {ButtonOpenDrive, ButtonSaveTo, ButtonFind, ButtonFindLostData, ButtonParentDir})
        b->setEnabled(false);
    auto* group = new QButtonGroup(Toolbar1);
    int style = 0;
    for (QToolButton* b : {ButtonViewIcon, ButtonViewSmallIcon, ButtonViewList, ButtonViewReport}) {
        b->setCheckable(true);
        // The ids 0..3 are the styles SetViewStyle takes: icons, small icons, list and details.
        group->addButton(b, style++);
    }
    // The details view is the starting style, matching the page ListPages shows first.
    ButtonViewReport->setChecked(true);
    // The buttons set the style without moving the menu's tick.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetViewStyle(id); });
    connect(ButtonOpenDrive, &QToolButton::clicked, this, &TMainForm_FAT::MenuDriveClick);
    connect(ButtonSaveTo, &QToolButton::clicked, this, &TMainForm_FAT::MenuSaveToClick);
    connect(ButtonFind, &QToolButton::clicked, this, &TMainForm_FAT::MenuFindClick);
    connect(ButtonFindLostData, &QToolButton::clicked, this, &TMainForm_FAT::MenuFindLostDataClick);
    connect(ButtonParentDir, &QToolButton::clicked, this, &TMainForm_FAT::ButtonParentDirClick);
    connect(ButtonHelp, &QToolButton::clicked, this, &TMainForm_FAT::MenuHelpTopicClick);
}

void TMainForm_FAT::buildBrowserPage() {
    BrowserPage = new QWidget;
    TreeView = new QTreeWidget;
    tree_ = std::make_unique<TreeSinkAdapter>(*TreeView);
    tree_->setIcons(browserImages());
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatusBar3 = panel(0);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(StatusBar3);
    leftLayout->addWidget(TreeView);

    list_.setIcons(browserImages());
    // The model sorts with CompareRows. The view's own sorting stays off, so a header click
    // reaches ListView1ColumnClick instead.
    list_.setCompare([this](ListItem& a, ListItem& b) { return CompareRows(a, b); });
    list_.onRenamed = [this](FileListRow& row, const std::string& text) { return RenameItem(row, text); };
    list_.onBeginFill = [this] { BeginListFill(); };
    list_.onEndFill = [this] { EndListFill(); };
    ListView1 = new QTreeView;
    ListView1->setModel(&list_);
    // Both views share one model and one selection model, so the selection carries over when the
    // view style changes.
    ListView1->setSelectionModel(list_.selection());
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(true);
    ListIcons = new QListView;
    ListIcons->setModel(&list_);
    ListIcons->setSelectionModel(list_.selection());
    ListIcons->setUniformItemSizes(true);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView1), static_cast<QAbstractItemView*>(ListIcons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->installEventFilter(this);
        // The filter sits on each view for keys and focus and on each viewport for mouse presses,
        // where Qt delivers them.
        view->viewport()->installEventFilter(this);
        // activated covers double-clicks and Enter on a row in both views.
        connect(view, &QAbstractItemView::activated, this, &TMainForm_FAT::ListView1DblClick);
    }
    ListPages = new QStackedWidget;
    ListPages->addWidget(ListView1);
    ListPages->addWidget(ListIcons);
    StatusBar2 = panel(0);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(StatusBar2);
    rightLayout->addWidget(ListPages);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setHandleWidth(4);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 440});
    auto* pageLayout = new QVBoxLayout(BrowserPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(splitter);

    connect(&list_, &FileListModel::columnsChanged, this, [this] {
        // The drive's widths are for a font whose digits are 6 pixels wide; wider fonts get
        // wider columns, so that "31.12.1999 10:00" is not cut.
        const double scale = std::max(1.0, ListView1->fontMetrics().horizontalAdvance('0') / 6.0);
        const auto& columns = list_.columns();
        for (std::size_t c = 0; c < columns.size(); ++c)
            ListView1->setColumnWidth(int(c), int(columns[c].width * scale + 0.5));
    });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TMainForm_FAT::ListView1ColumnClick);
    connect(list_.selection(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateMenus();
        UpdateStatus();
    });
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A null current item, as when the tree is cleared, opens nothing.
        if (current) TreeViewChange(current);
    });
    connect(TreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // A click on the item that is already current fires no currentItemChanged, so clicks are
        // handled too, but only when the node differs from CurrentNode.
        if (node && node != CurrentNode) TreeViewChange(node);
    });
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { TreeViewExpanding(node); });
    connect(TreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { TreeViewExpandedOrCollapsed(node, false); });
    // itemChanged also fires when a node's picture changes; the blocker below keeps those changes
    // from reaching TreeViewEdited.
    connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { TreeViewEdited(node); });
    // An edit of a node's text ends here, committed or not; only a commit renames.
    connect(TreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { editingNode_ = false; });
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QSignalBlocker quiet(TreeView);  // a new picture is no edit
        // Every node redraws its selected state after any change of the tree's selection.
        for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
            if (auto* node = nodeOf(*it)) node->showSelected(node->isSelected());
    });
    TreeView->installEventFilter(this);
}

void TMainForm_FAT::buildStatusBar() {
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = panel(300);
    StatusPanel1 = panel(150);
    StatusPanel2 = panel(150);
    // The first panel stretches; resizeEvent also raises its minimum width.
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->addWidget(StatusPanel2);
    setStatusBar(StatusBar1);
}

QAbstractItemView* TMainForm_FAT::currentListView() const {
    return ListPages->currentWidget() == ListView1 ? static_cast<QAbstractItemView*>(ListView1)
                                                   : static_cast<QAbstractItemView*>(ListIcons);
}

void TMainForm_FAT::SetViewStyle(int style) {
    // Styles 0 to 2 use ListIcons; style 3 uses the details view, whose settings never change
    // here.
    switch (style) {
    case 0:
        ListIcons->setViewMode(QListView::IconMode);
        ListIcons->setIconSize(QSize(32, 32));
        ListIcons->setGridSize(QSize(96, 64));
        ListIcons->setWordWrap(true);
        break;
    case 1:
    case 2:
        ListIcons->setViewMode(QListView::ListMode);
        ListIcons->setIconSize(QSize(16, 16));
        ListIcons->setGridSize(QSize());
        ListIcons->setWordWrap(false);
        // Small icons run left to right in rows, the list top to bottom in columns.
        ListIcons->setFlow(style == 1 ? QListView::LeftToRight : QListView::TopToBottom);
        ListIcons->setWrapping(true);
        ListIcons->setResizeMode(QListView::Adjust);
        ListIcons->setSpacing(2);
        break;
    default:
        break;
    }
    if (style == 0) {
        // Icon mode lays the items out left to right with wrapping and keeps them in place, so
        // they cannot be dragged around.
        ListIcons->setFlow(QListView::LeftToRight);
        ListIcons->setWrapping(true);
        ListIcons->setResizeMode(QListView::Adjust);
        ListIcons->setMovement(QListView::Static);
    }
    // The view buttons show the style in use, whichever command chose it.
    QToolButton* buttons[] = {ButtonViewIcon, ButtonViewSmallIcon, ButtonViewList, ButtonViewReport};
    // A style outside 0..3 ticks no button, and any style but 3 shows the icon page.
    if (style >= 0 && style <= 3) buttons[style]->setChecked(true);
    ListPages->setCurrentWidget(style == 3 ? static_cast<QWidget*>(ListView1) : static_cast<QWidget*>(ListIcons));
}

void TMainForm_FAT::UpdateMemoryPanel() {
    StatusPanel2->setText(QString("Memory usage: %1 Bytes").arg(platform::allocatedBytes()));
}

bool TMainForm_FAT::event(QEvent* e) {
    // Hints of menu items and buttons go to the first panel, which keeps its other texts.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        // An empty tip comes when the mouse leaves a hinted item, and the panel gets back what it
        // showed before.
        if (!tip.isEmpty())
            StatusPanel0->setText(tip);
        else if (!CurrentNode)
            StatusPanel0->setText(kFormHint);  // where nothing has a hint of its own
        else
            UpdateStatus();  // the counts of the list again
        // Consumed: QMainWindow would show the tip as a temporary status message, which hides the
        // panels.
        return true;
    }
    // Activated makes the first-activation hook run only once, on the window's first activation.
    if (e->type() == QEvent::WindowActivate && !Activated) {
        Activated = true;
        // After the activation has been handled, so the dialog opens over a settled window.
        if (FirstActivation)
            QTimer::singleShot(0, this, [this] {
                FirstActivation();
                activateWindow();
            });
    }
    return QMainWindow::event(e);
}

bool TMainForm_FAT::eventFilter(QObject* watched, QEvent* e) {
    const bool listView = watched == ListView1 || watched == ListIcons;
    const bool listViewport = watched == ListView1->viewport() || watched == ListIcons->viewport();
    if (listView && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Backspace opens the parent folder and is consumed, so the view never sees it.
        if (key->key() == Qt::Key_Backspace) {
            ButtonParentDirClick();
            UpdateMenus();
            UpdateStatus();
            return true;
        }
        // Other keys are left to the view first; the zero timer updates the menus and the status
        // after the view has moved its selection.
        QTimer::singleShot(0, this, [this] {
            UpdateMenus();
            UpdateStatus();
        });
    }
    if (listView && e->type() == QEvent::FocusIn) UpdateMenus();
    if (listViewport && e->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // On a right click the popup is deferred, so the view selects the row under the mouse and
        // the menus reflect it first. The position is copied now, because the event is gone by the
        // time the timer runs.
        if (mouse->button() == Qt::RightButton) {
            // Let the view select the row under the mouse first.
            const QPoint where = mouse->globalPosition().toPoint();
            QTimer::singleShot(0, this, [this, where] {
                UpdateMenus();
                UpdateStatus();
                PopupMenuBrowseFile->popup(where);
            });
        }
    }
    // When the tree gets the focus the list drops its selection.
    if (watched == TreeView && e->type() == QEvent::FocusIn) list_.selection()->clearSelection();
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm_FAT::closeEvent(QCloseEvent* e) {
    Engine.Log("application closed", 1);
    // Closing hides the window and is always accepted; each close is logged.
    hide();
    e->accept();
}

void TMainForm_FAT::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The first panel takes all but 400 pixels and at least 100; for example, a window 820 wide
    // gives it 420.
    StatusPanel0->setMinimumWidth(std::max(100, width() - 400));
}

}  // namespace tarvik::ui
