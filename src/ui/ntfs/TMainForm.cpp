/*
 * Builds and runs the NTFS recovery window: a top bar, the found-files list over a
 * FoundFilesModel, a bottom panel with drives, volume facts, save folder and options, and a
 * progress bar. Scans and recoveries run in worker threads started through startWorker. They reach
 * the window only through onWindowThread and the shared run flags, and the destructor stops and
 * joins them before the members go away. The save folder lives in edPath. The folder tree follows
 * it through revealFolder and writes to it through DLBChange, with guards that keep background
 * folder loading from changing the user's choice.
 */
#include "ui/ntfs/TMainForm.h"

#include "app/core/Settings.h"
#include "ntfs/Volume.h"
#include "ui/TAboutDialog.h"
#include "ntfs/RecoveryLoop.h"
#include "ports/EngineContext.h"
#include "ui/ntfs/NtfsWorkers.h"
#include "ui/ports/QtUserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QThread>

#include <climits>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {
// Fixed heights of the top bar and the bottom panel; the list between them takes the rest of the
// height.
constexpr int kTopBarHeight = 41;
constexpr int kBottomPanelHeight = 223;

// Fact labels can be selected so their text can be copied.
QLabel* factLabel(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
}  // namespace

TMainForm::TMainForm(EngineContext& engine, platform::DriveMap& map, UserDialogs* dialogs, QWidget* parent)
    : QWidget(parent), map_(map), engine_(engine), dialogs_(dialogs) {
    // When the caller passes no dialogs, the window owns Qt dialogs parented to itself.
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<QtUserDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    setObjectName("MainForm");
    setWindowIcon(QIcon(":/icons/tarvik.png"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());

    ListView1 = new QTreeView(this);
    ListView1->setObjectName("ListView1");
    ListView1->setModel(&model_);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSortingEnabled(false);  // every click sorts ascending: no toggling indicator
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setStyleSheet("QTreeView::item { border-right: 1px solid palette(midlight); "
                             "border-bottom: 1px solid palette(midlight); }");
    // Starting widths come from kWidths; the last column does not stretch, so the widths stay as
    // set.
    for (int c = 0; c < FoundFilesModel::columnCount_; ++c) ListView1->setColumnWidth(c, FoundFilesModel::kWidths[c]);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TMainForm::ListView1ColumnClick);
    layout->addWidget(ListView1, 1);

    layout->addWidget(buildBottomPanel());
    // "Select all deleted files" holds for the rows a scan adds while it is ticked, and it
    // unticks when a row is unchecked: Recovery acts on what the box says.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Marking the inserted rows sends dataChanged, and with every row checked the handler
        // below leaves the box ticked.
        if (CheckBox1->isChecked()) model_.setChecked(first, last, true);
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] {
        // Every check change recounts all rows. The box is only ever unticked here, never ticked
        // again by a full set of marks.
        if (CheckBox1->isChecked() && model_.checkedCount() < model_.count()) CheckBox1->setChecked(false);
    });
    PB = new QProgressBar(this);
    PB->setObjectName("PB");
    PB->setTextVisible(false);
    PB->setFixedHeight(16);
    PB->setRange(0, 100);
    PB->setValue(0);
    layout->addWidget(PB);

    resize(888, 585);
    // Centred on the primary screen; without a screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs after every widget exists, since it fills the drive list and the save path.
    FormCreate();
}

TMainForm::~TMainForm() {
    // The workers finish their current record or file; calls they hand over meanwhile are dropped.
    closing_ = true;
    // Both stop flags are raised whichever worker is running, so a scan and a recovery each end
    // after their current record or file.
    StopScan = true;
    StopRecovery = true;
    // A worker may be waiting in a blocking handed-over call, so the window's thread keeps
    // processing events to release it. With closing_ set that call runs nothing and the worker
    // goes on; joining without this loop could wait forever.
    for (auto& worker : workers_) {
        while (!worker.done->load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.thread.join();
    }
}

void TMainForm::onWindowThread(const std::function<void()>& f) {
    // On the window's thread the call runs directly, because a blocking queued call to the
    // caller's own thread would deadlock.
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    // closing_ is tested before posting and again when the call runs, since the window may start
    // closing in between.
    if (closing_) return;
    // The call is blocking, so f, taken by reference, outlives it, and the worker sees the
    // window's change before it goes on.
    QMetaObject::invokeMethod(
        this, [this, &f] { if (!closing_) f(); }, Qt::BlockingQueuedConnection);
}

void TMainForm::startWorker(std::function<void()> work) {
    // Join the workers that have ended, so at most the running ones are kept.
    std::erase_if(workers_, [](Worker& w) {
        // Only threads whose work has returned are joined, so this never waits on a running
        // worker.
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // done is shared between the list and the thread. It is stored after work returns, so joining
    // a worker that is done returns at once.
    workers_.push_back({std::thread([work = std::move(work), done] {
                            work();
                            done->store(true);
                        }),
                        done});
}

void TMainForm::setProgressRange(std::uint64_t maximum) {
    progressShift_ = 0;
    while ((maximum >> progressShift_) > static_cast<std::uint64_t>(INT_MAX)) ++progressShift_;
    PB->setRange(0, static_cast<int>(maximum >> progressShift_));
    PB->setValue(0);
}

void TMainForm::setProgressValue(std::uint64_t value) {
    // Clamped to the bar's maximum, so a value beyond the range that was set stops at a full bar.
    PB->setValue(static_cast<int>(std::min<std::uint64_t>(value >> progressShift_, PB->maximum())));
}

void TMainForm::reportRecovery(const ntfs::RecoverySummary& summary, std::size_t notReached) {
    // A refused recovery reports only its reason, as a volume error with no counts.
    if (!summary.refused.empty()) {
        reportVolumeError(QString::fromStdString(summary.refused + "."));
        return;
    }
    // Checked items that a stop left undone count as skipped, together with the items the engine
    // skipped.
    const std::size_t skipped = summary.skipped.size() + notReached;
    // For 1 written, 2 skipped and 0 failed this reads "1 file written, 2 skipped, 0 failed".
    std::string counts = std::to_string(summary.written) + (summary.written == 1 ? " file" : " files") + " written, " +
                         std::to_string(skipped) + " skipped, " + std::to_string(summary.failures.size()) + " failed";
    const std::string folder = savePath().toStdString();
    // Everything goes to the log at level 1; the message below shows at most kShown failures.
    engine_.Log("Recovery " + std::string(summary.stopped ? "stopped" : "finished") + ": " + counts + " into " + folder, 1);
    for (const auto& s : summary.skipped) engine_.Log("Recovery: skipped " + s.path + ": " + s.reason, 1);
    if (notReached > 0) engine_.Log("Recovery: " + std::to_string(notReached) + " checked files skipped: the recovery was stopped", 1);
    for (const auto& f : summary.failures)
        engine_.Log("Recovery: failed " + f.name + " (" + f.caption + ")" + (f.path.empty() ? "" : " -> " + f.path) + ": " + f.reason,
            1);

    std::string text = (summary.stopped ? "Recovery stopped: " : "Recovery finished: ") + counts + ".\nSave folder: " + folder;
    if (notReached > 0) text += "\n\nThe checked files after the stop were skipped.";
    for (const auto& s : summary.skipped) text += "\nSkipped " + s.name + " (" + s.caption + "): " + s.reason;
    if (!summary.failures.empty()) {
        text += "\n\nCould not be recovered:";
        constexpr std::size_t kShown = 15;
        // With 20 failures the message lists 15 and ends with "... and 5 more".
        for (std::size_t i = 0; i < summary.failures.size() && i < kShown; ++i) {
            const auto& f = summary.failures[i];
            text += "\n" + f.name + " (" + f.caption + "): " + f.reason;
        }
        if (summary.failures.size() > kShown)
            text += "\n... and " + std::to_string(summary.failures.size() - kShown) + " more (all are in the log).";
    }
    // Any failure makes the message a warning; otherwise it is information, even after a stop.
    dialogs_->ShowMessage(summary.failures.empty() ? MessageKind::Information : MessageKind::Warning, kProductName,
                          text);
}

void TMainForm::reportVolumeError(const QString& error) {
    dialogs_->ShowMessage(MessageKind::Error, kProductName, "Nothing was recovered: " + error.toStdString());
}

void TMainForm::reportIncompleteScan(const std::string& missed) {
    dialogs_->ShowMessage(MessageKind::Warning, kProductName, "The scan is incomplete: " + missed + ".");
}

QWidget* TMainForm::buildTopBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("TopBar");
    bar->setFixedHeight(kTopBarHeight);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Midlight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    // Each button gets the current style's standard icon and a minimum width of 80.
    auto makeButton = [&](QPushButton*& button, const char* name, const char* text, QStyle::StandardPixmap icon) {
        button = new QPushButton(style()->standardIcon(icon), QString::fromUtf8(text), bar);
        button->setObjectName(name);
        button->setFlat(true);
        button->setMinimumWidth(80);
        row->addWidget(button);
    };
    makeButton(btnHome, "btnHome", "Home", QStyle::SP_DirHomeIcon);
    makeButton(btnHelp, "btnHelp", "Help", QStyle::SP_MessageBoxQuestion);
    makeButton(btnAbout, "btnAbout", "About", QStyle::SP_MessageBoxInformation);
    row->addStretch(1);
    auto* title = new QLabel("<b>Tarvik</b> &nbsp;NTFS deleted-file recovery", bar);
    row->addWidget(title);
    connect(btnHome, &QPushButton::clicked, this, &TMainForm::btnHomeClick);
    connect(btnHelp, &QPushButton::clicked, this, &TMainForm::btnHelpClick);
    connect(btnAbout, &QPushButton::clicked, this, &TMainForm::btnAboutClick);
    return bar;
}

QWidget* TMainForm::buildBottomPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("BottomPanel");
    panel->setFixedHeight(kBottomPanelHeight);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);

    // Volumes, with scan and the FAT browser.
    auto* drives = new QVBoxLayout;
    Label1 = new QLabel("NTFS logical drive list", panel);
    Label1->setObjectName("Label1");
    DriveList = new QListWidget(panel);
    DriveList->setObjectName("DriveList");
    btnOpenImage = new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), "Open image...", panel);
    btnOpenImage->setObjectName("btnOpenImage");
    btnOpenImage->setToolTip("Attach a disk or volume image file as a drive");
    btnScan = new QPushButton("Start scan...", panel);
    btnScan->setObjectName("btnScan");
    btnFAT = new QPushButton("FAT/FAT32", panel);
    btnFAT->setObjectName("btnFAT");
    auto* driveButtons = new QHBoxLayout;
    driveButtons->addWidget(btnScan);
    driveButtons->addWidget(btnFAT);
    drives->addWidget(Label1);
    drives->addWidget(DriveList, 1);
    drives->addWidget(btnOpenImage);
    drives->addLayout(driveButtons);
    // The stretch factors 22, 27, 30 and 21 share the panel's width among the four columns.
    row->addLayout(drives, 22);

    // The facts of the volume.
    auto* facts = new QGroupBox(panel);
    facts->setObjectName("FactsBox");
    auto* factsGrid = new QGridLayout(facts);
    factsGrid->setVerticalSpacing(2);
    Drive_Icon = new QLabel(facts);
    Drive_Icon->setObjectName("Drive_Icon");
    Drive_Icon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    Drive_Title = factLabel("Drive_Title", "Drive info", facts);
    Drive_Title->setStyleSheet("font-weight: bold");
    DriveName = factLabel("DriveName", "File name:Unknown", facts);
    DriveSerial = factLabel("DriveSerial", "SN:Unknown", facts);
    DriveSize = factLabel("DriveSize", "Size:Unknown", facts);
    DriveMFTLocation = factLabel("DriveMFTLocation", "MFT place:Unknown", facts);
    DriveMFTSize = factLabel("DriveMFTSize", "MFT Size:Unknown", facts);
    DriveMFTRecordsCount = factLabel("DriveMFTRecordsCount", "Total:0", facts);
    DeleteFileCount = factLabel("DeleteFileCount", "Deleted:0", facts);
    // The icon and the title share row 0; each fact label below spans both columns on its own row.
    factsGrid->addWidget(Drive_Icon, 0, 0, Qt::AlignLeft);
    factsGrid->addWidget(Drive_Title, 0, 1);
    int line = 1;
    for (QLabel* label : {DriveName, DriveSerial, DriveSize, DriveMFTLocation, DriveMFTSize, DriveMFTRecordsCount,
                          DeleteFileCount})
        factsGrid->addWidget(label, line++, 0, 1, 2);
    factsGrid->setColumnStretch(1, 1);
    // The stretch row after the last label keeps the labels packed at the top.
    factsGrid->setRowStretch(line, 1);
    row->addWidget(facts, 27);

    // The save folder.
    auto* save = new QVBoxLayout;
    Label2 = new QLabel("Save path:", panel);
    Label2->setObjectName("Label2");
    edPath = new QLineEdit(panel);
    edPath->setObjectName("edPath");
    // Read-only, so the folder is chosen only through the drive box and the folder tree.
    edPath->setReadOnly(true);
    DCB = new QComboBox(panel);
    DCB->setObjectName("DCB");
    // Only mounted volumes that are valid and ready are offered, with their root path as the
    // item's data.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        DCB->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), volume.rootPath(), volume.rootPath());
    }
    folders_ = new QFileSystemModel(this);
    // Directories only, without . and ..
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Watching from the filesystem root lets index() resolve any absolute path, with rows loading
    // in the background.
    folders_->setRootPath("/");
    // A folder that disappears moves the tree's current row to a neighbour: that is no
    // choice of the user's, and the save folder must not silently follow it. Connected
    // before the view's selection model, so the flag is up when the row moves.
    connect(folders_, &QFileSystemModel::rowsAboutToBeRemoved, this, [this] { foldersRemoving_ = true; });
    // The flag drops once the removal is over, so later changes of the current row are the user's
    // again.
    connect(folders_, &QFileSystemModel::rowsRemoved, this, [this] { foldersRemoving_ = false; });
    DLB = new QTreeView(panel);
    DLB->setObjectName("DLB");
    DLB->setModel(folders_);
    DLB->setHeaderHidden(true);
    // Only the name column is shown.
    for (int c = 1; c < folders_->columnCount(); ++c) DLB->hideColumn(c);
    save->addWidget(Label2);
    save->addWidget(edPath);
    save->addWidget(DCB);
    save->addWidget(DLB, 1);
    row->addLayout(save, 30);
    // Changes of the tree's current row write the folder path into edPath through DLBChange.
    connect(DLB->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMainForm::DLBChange);
    // Folders load in the background: keep the chosen one in view as its parents fill in.
    // Folders load and sort in the background, moving rows: keep the chosen one in view
    // until its parents have settled.
    auto keepRevealed = [this] {
        // revealUntil_ is the three-second span that setSavePath starts. After it expires the tree
        // stays where the user scrolled.
        if (!revealUntil_.hasExpired()) revealFolder(edPath->text());
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, keepRevealed);
    connect(folders_, &QFileSystemModel::layoutChanged, this, keepRevealed);
    connect(folders_, &QFileSystemModel::rowsInserted, this, keepRevealed);
    // activated fires only on a user's choice, so filling the box does not move the save folder.
    connect(DCB, &QComboBox::activated, this, &TMainForm::DCBChange);

    // Naming, selection and recovery.
    auto* options = new QVBoxLayout;
    RadioGroup1 = new QGroupBox("Save option", panel);
    RadioGroup1->setObjectName("RadioGroup1");
    auto* radios = new QVBoxLayout(RadioGroup1);
    rb1 = new QRadioButton("    Overwrite", RadioGroup1);
    rb1->setObjectName("rb1");
    // Overwrite is the default; UseOwnNames reads rb1 for the recovery.
    rb1->setChecked(true);
    rb2 = new QRadioButton("    As File_xxx", RadioGroup1);
    rb2->setObjectName("rb2");
    radios->addWidget(rb1);
    radios->addWidget(rb2);
    CheckBox1 = new QCheckBox("    Select all deleted files", panel);
    CheckBox1->setObjectName("CheckBox1");
    btnRecover = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), "Recovery", panel);
    btnRecover->setObjectName("btnRecover");
    btnRecover->setMinimumHeight(36);
    options->addWidget(RadioGroup1);
    options->addWidget(CheckBox1);
    options->addStretch(1);
    options->addWidget(btnRecover);
    row->addLayout(options, 21);

    connect(btnScan, &QPushButton::clicked, this, &TMainForm::btnScanClick);
    connect(btnFAT, &QPushButton::clicked, this, &TMainForm::btnFATClick);
    connect(btnRecover, &QPushButton::clicked, this, &TMainForm::btnRecoverClick);
    connect(btnOpenImage, &QPushButton::clicked, this, &TMainForm::btnOpenImageClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TMainForm::CheckBox1Click);
    return panel;
}

void TMainForm::FormCreate() {
    BuildVolumeList();
    // The run flags are shared by the whole process, so a new window starts with all of them
    // cleared.
    Scanning = false;
    StopScan = false;
    Recovering = false;
    StopRecovery = false;
    // The save folder starts as the process's current directory.
    setSavePath(QDir::currentPath());
    setWindowTitle(QString::fromStdString(MainCaption()));
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show requested by the program, not one sent by the window system, applies the
    // first-run rule.
    if (!event->spontaneous()) ApplyFirstRunRule(platform::systemRegistry());
}

QString TMainForm::ProbeFileSystem(const QString& driveText) {
    const auto probe = ntfs::ProbeVolume(driveText.toStdString(), map_);
    // A volume that cannot be opened gives an empty text, which BuildVolumeList treats as not
    // NTFS.
    if (!probe.opened) return {};
    // Only an NTFS volume's facts are shown: another file system's bytes at these offsets
    // are no label or serial number.
    if (probe.oemId == "NTFS") {
        DriveName->setText("File name: " + QString::fromStdString(probe.label));
        DriveSerial->setText("SN: " + QString::fromStdString(ntfs::SerialText(probe.serialNumber)));
    }
    // The OEM id is returned as Latin-1 text for the caller to compare with "NTFS".
    return QString::fromLatin1(probe.oemId.data(), static_cast<int>(probe.oemId.size()));
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation rebuilds the list only when the drive map's volume count has changed, and not
    // during a scan, because rebuilding clears the selected drive.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Scanning &&
        map_.volumes().size() != listedFromMap_)
        BuildVolumeList();
}

void TMainForm::BuildVolumeList() {
    DriveList->clear();
    // The count is recorded so that changeEvent can tell when the map has changed.
    listedFromMap_ = map_.volumes().size();
    const std::uint32_t mask = map_.logicalDriveMask();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 is A, so drive C is listed only if mask & 4 is set.
        if (!(mask & (1u << (letter - 'A')))) continue;
        const auto volume = map_.volume(letter);
        // A letter without volume info, or one that is not a fixed volume, is skipped before
        // probing.
        if (!volume || volume->type != platform::DriveType::Fixed) continue;
        const QString driveText = QString(QChar(letter)) + ":";
        // Probing also writes the label and serial of each NTFS volume into the fact labels, so
        // after the loop they show the last NTFS drive listed.
        if (ProbeFileSystem(driveText) != "NTFS") continue;
        // The drive text, and where it comes from: letters are this program's own on Linux.
        const QString source = volume->image ? QFileInfo(QString::fromStdString(volume->path)).fileName()
                                             : QString::fromStdString(volume->path);
        // Image volumes show only their file name, and the tooltip holds the full path.
        auto* item = new QListWidgetItem(driveText + "   " + source + (volume->lost ? " (lost)" : ""), DriveList);
        // The bare drive text goes in the item's data, which selectedDrive returns instead of the
        // display text.
        item->setData(Qt::UserRole, driveText);
        item->setToolTip(QString::fromStdString(volume->path));
    }
    // No drive starts selected, so a scan needs the user to pick one.
    DriveList->setCurrentRow(-1);
    DriveList->clearSelection();
}

QString TMainForm::selectedDrive() const {
    const auto selected = DriveList->selectedItems();
    // Empty when nothing is selected; with several items selected the first one is used.
    return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
}

QString TMainForm::savePath() const { return edPath->text(); }

void TMainForm::setSavePath(const QString& folder) {
    edPath->setText(folder);
    // Folders keep loading after this, and keepRevealed repeats the reveal for 3000 ms.
    revealUntil_.setRemainingTime(3000);
    revealFolder(folder);
}

void TMainForm::revealFolder(const QString& folder) {
    // A folder that is not yet in the model gives an invalid index and nothing happens;
    // keepRevealed retries as rows load.
    const QModelIndex index = folders_->index(folder);
    if (!index.isValid()) return;
    // Every ancestor is expanded so the row becomes visible.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) DLB->expand(up);
    // Selection signals are blocked so that setting the current row does not run DLBChange and
    // rewrite edPath with the model's form of the path.
    const QSignalBlocker quiet(DLB->selectionModel());
    DLB->setCurrentIndex(index);
    DLB->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TMainForm::message(const std::string& text) {
    dialogs_->ShowMessage(MessageKind::Information, kProductName, text);
}

void TMainForm::btnScanClick() {
    // A second click during a scan only asks the worker to stop; Scanning stays set until the
    // worker clears it.
    if (Scanning) {
        StopScan = true;
        return;
    }
    if (selectedDrive().isEmpty()) {
        message("Select a logical drive!");
        return;
    }
    StopScan = false;
    // Set before the thread starts, so a quick second click is read as a stop.
    Scanning = true;
    DeleteFileCount->setText("Deleted files: 0");
    StartScanThread(*this, selectedDrive());
    // Paints the button now instead of at the next pass of the event loop.
    btnScan->repaint();
}

void TMainForm::btnRecoverClick() {
    if (Recovering) {
        StopRecovery = true;
        return;
    }
    // The checked count sets the recovery's progress range.
    const int checked = model_.checkedCount();
    if (checked == 0) {
        message("Select a file to rescovery!");
        return;
    }
    StopRecovery = false;
    // Set before the thread starts; the worker clears it on the window's thread when it ends.
    Recovering = true;
    StartRecoverThread(*this, selectedDrive(), checked);
}

void TMainForm::btnFATClick() {
    // The FAT browser does not open during a scan.
    if (Scanning) return;
    if (showFatBrowser_) showFatBrowser_();
}

void TMainForm::btnHomeClick() { ShellOpen(Settings().HomePageURL); }
void TMainForm::btnHelpClick() { ShellOpen(Settings().HelpURL); }

void TMainForm::btnAboutClick() {
    if (about_) about_->exec();
}

void TMainForm::btnOpenImageClick() {
    const QString file = QFileDialog::getOpenFileName(this, "Open disk or volume image", QDir::currentPath(),
                                                      "Disk and volume images (*.img *.dd *.raw *.bin *.iso *.vhd *.E01 *.e01 *.001 *.000 *.aa);;"
                                                      "All files (*)");
    if (file.isEmpty()) return;
    std::string error;
    // A failed attach shows the map's error text and leaves the list as it was.
    if (!map_.attachImage(file.toStdString(), &error)) {
        dialogs_->ShowMessage(MessageKind::Error, kProductName, error);
        return;
    }
    BuildVolumeList();
}

// clicked fires only on user clicks, so unticking the box from the dataChanged handler does not
// clear every mark.
void TMainForm::CheckBox1Click() { model_.setAllChecked(CheckBox1->isChecked()); }

void TMainForm::DLBChange() {
    // Ignores changes of the current row caused by a folder disappearing.
    if (foldersRemoving_) return;
    const QModelIndex current = DLB->currentIndex();
    if (current.isValid()) edPath->setText(folders_->filePath(current));
}

void TMainForm::DCBChange() {
    const QString root = DCB->currentData().toString();
    // The drive's root becomes the save folder, and the tree is revealed there.
    if (!root.isEmpty()) setSavePath(root);
}

void TMainForm::ListView1ColumnClick(int column) {
    // SortColumn only records the column; each click sorts in ascending order and never toggles.
    SortColumn = column;
    model_.sortByColumn(column);
}

}  // namespace tarvik::ui
