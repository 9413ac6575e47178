// Renders the program's windows in chosen states to PNG files, for a person to look at:
//   tarvik-screenshots OUTDIR NTFS-IMAGE-WITH-DELETED-FILES [FAT-IMAGE [LOST-PARTITION-DISK [QUICK-FORMATTED-IMAGE
//                      [EXFAT-IMAGE]]]]
// With a FAT image (a volume labelled BROWSER with deleted files) the FAT browser and its
// dialogs, the find dialog and the welcome dialog are drawn too; with a disk whose partition
// entry is gone the lost-drive search; with a quick-formatted volume (labelled QUICK16) the
// cluster dialog and the Lost folder after "Find lost data"; with an exFAT volume (labelled
// CARD 64, tests/fixtures/exfat-deleted.sh) the viewer and the properties of its files.
// Runs on any Qt platform (offscreen too); the windows are drawn exactly as on screen.
#include "app/core/Settings.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "devices/Device.h"
#include "platform/DriveMap.h"
#include "ui/TAboutDialog.h"
#include "ui/TDialogSystemInfo.h"
#include "ui/TStatusDialog.h"
#include "ports/FindDialog.h"
#include "ports/Log.h"
#include "ui/fat/TDirSelectDialog.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TDriveInfoDialog.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TFindDialog.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TOptionsDialog.h"
#include "ui/fat/TPreviewDrvDialog.h"
#include "ui/fat/THexDump.h"
#include "ui/fat/TViewerDialog.h"
#include "ui/fat/TSectorDialog.h"
#include "ui/fat/TClusterDialog.h"
#include "ui/fat/TWelcomeDialog.h"
#include "ui/ports/QtLostData.h"
#include "ui/ports/QtUserDialogs.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>

using namespace tarvik;

namespace {

// The engine context of the tool's windows: one for the whole run, as the program has.
EngineContext& Engine() {
    static EngineContext engine;
    return engine;
}
void save(QWidget& window, const QString& file) {
    window.show();
    QApplication::processEvents();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

// The whole screen as the X server shows it: every window that is up, modal boxes included.
void saveScreen(const QString& file) {
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s\n", qPrintable(file));
}

// Grabs the screen once a message box is up and closes it with its default button.
void screenWhenBoxShows(QObject& owner, const QString& file) {
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, &owner, [poll, file] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        saveScreen(file);
        box->accept();
    });
    poll->start(50);
}

// Lets the browser's debounced tree selection fill the list.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

// Scans the devices and opens the drive whose label starts with label; its index, or -1.
int openDrive(ui::TMainForm_FAT& browser, const char* label, std::uint8_t fatChoice, bool skipBad) {
    browser.show();
    browser.DevicesPending = false;
    browser.ScanDevices();
    int index = -1;
    for (int i = 0; i < browser.Drives.Count(); ++i)
        if (browser.Drives.Items(i)->Name.rfind(label, 0) == 0) index = i;
    if (index >= 0) browser.OpenDrive(index, fatChoice, skipBad);
    return index;
}

void fatBrowser(const QString& out, const char* image) {
    std::string error;
    if (!platform::systemDriveMap().attachImage(image, &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return;
    }
    ui::TMainForm_FAT browser(Engine());
    browser.show();
    save(browser, out + "/fat-browser-no-drive.png");
    browser.DevicesPending = false;
    browser.ScanDevices();
    int index = -1;
    for (int i = 0; i < browser.Drives.Count(); ++i)
        if (browser.Drives.Items(i)->Name.rfind("BROWSER", 0) == 0) index = i;
    ui::TDriveDlg& dialog = browser.driveDialog();
    dialog.show();
    dialog.FormActivate();
    for (int row = 0; row < dialog.ListView1->count(); ++row)
        if (dialog.ListView1->item(row)->text().startsWith("BROWSER")) dialog.ListView1->setCurrentRow(row);
    save(dialog, out + "/fat-drive-dialog.png");
    dialog.hide();
    if (index < 0) return;

    ui::TPreviewDrvDialog preview;
    preview.Drive = browser.Drives.Items(index);
    preview.Fill();
    save(preview, out + "/fat-preview-dialog.png");
    preview.hide();

    browser.OpenDrive(index, 1, true);
    browser.TreeView->setCurrentItem(browser.RootNode);
    settle(300);
    browser.RootNode->setExpanded(true);
    save(browser, out + "/fat-browser-root.png");
    browser.TreeView->setCurrentItem(browser.DeletedNode);
    settle(300);
    browser.DeletedNode->setExpanded(true);
    if (browser.listModel().Count() > 0) browser.listModel().Item(browser.listModel().Count() - 1)->SetSelected(true);
    save(browser, out + "/fat-browser-deleted.png");
    browser.SetViewStyle(0);
    save(browser, out + "/fat-browser-icons.png");
    browser.SetViewStyle(2);
    save(browser, out + "/fat-browser-list.png");
    browser.SetViewStyle(3);

    ui::TOptionsDialog options(Engine(), browser.Options, &browser);
    save(options, out + "/fat-options-display.png");
    options.PageControl->setCurrentIndex(1);
    save(options, out + "/fat-options-files.png");
    options.PageControl->setCurrentIndex(2);
    save(options, out + "/fat-options-drive-access.png");

    // The viewer's two pages on files of the Root folder, read through FAT 1.
    browser.ShowFolder(browser.RootNode);
    auto* drive = dynamic_cast<TFATdrive*>(browser.CurrentDrive);
    auto fileNamed = [&](const std::string& name) -> TFATFile* {
        for (std::size_t i = 0; i < browser.listModel().Count(); ++i)
            if (browser.listModel().Item(i)->Caption() == name)
                return dynamic_cast<TFATFile*>(browser.listModel().Item(i)->Data());
        return nullptr;
    };
    ui::TViewerDialog& viewer = browser.viewerDialog();
    if (TFATFile* big = fileNamed("BIG.BIN"); drive && big) {
        viewer.LoadHex(*drive, "BIG.BIN", 1, big->Size, big->FirstCluster);
        viewer.show();
        for (int i = 0; i < 3; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(viewer.HexDump1, &down);
        }
        save(viewer, out + "/fat-viewer-hex.png");
    }
    if (TFATFile* old = fileNamed("OLD.TXT"); drive && old) {
        viewer.LoadText(*drive, "OLD.TXT", 1, old->Size, old->FirstCluster);
        save(viewer, out + "/fat-viewer-text.png");
        // The note under a text that is not shown whole.
        viewer.TextLimit = 600;
        viewer.LoadText(*drive, "OLD.TXT", 1, old->Size, old->FirstCluster);
        save(viewer, out + "/fat-viewer-text-prefix.png");
        viewer.TextLimit = ui::kViewerTextLimit;
    }
    viewer.hide();
    viewer.CloseStream();
}

// The browser's small dialogs, the find dialog and the welcome dialog, on the FAT image's
// drive (attached by fatBrowser).
void fatDialogs(const QString& out) {
    ui::TMainForm_FAT browser(Engine());
    if (openDrive(browser, "BROWSER", 1, true) < 0) return;

    ui::TWelcomeDialog welcome(browser);
    save(welcome, out + "/fat-welcome-dialog.png");
    welcome.hide();

    ui::TDriveInfoDialog& info = browser.driveInfoDialog();
    info.Fill(*browser.CurrentDevice);
    save(info, out + "/fat-drive-info.png");
    info.hide();

    ui::TDialogSystemInfo system(&browser);
    for (int page = 0; page < system.PageControl->count(); ++page) {
        system.PageControl->setCurrentIndex(page);
        save(system, out + "/system-info-" + system.PageControl->tabText(page).toLower() + ".png");
    }
    system.hide();

    ui::TItemPropertiesDialog& properties = browser.itemPropertiesDialog();
    properties.EditName->setText("_ONE.TXT");
    properties.EditCluster->setText("12");
    properties.EditSize->setText("700");
    properties.TextRecoverable->setText("50% consecutive, 100% free clusters only");
    save(properties, out + "/fat-item-properties.png");
    properties.hide();

    ui::TDirSelectDialog folder(&browser);
    folder.ComboBoxFAT->addItems({"no FAT (consecutive)", "FAT 1", "FAT 2", "free clusters only"});
    folder.SelectFolder(QDir::tempPath());
    settle(300);  // the folder tree reads its folders in the background
    save(folder, out + "/fat-dir-select.png");
    folder.hide();

    // The find dialog waiting for Start, then drawn in the middle of a real search.
    ui::TFindDialog find(&browser);
    Engine().Find = &find;
    Engine().Pump = [] { QApplication::processEvents(); };
    browser.TreeView->setCurrentItem(browser.RootNode);
    settle(300);
    find.EditName->setText("*");
    QTimer::singleShot(50, &find, [&] {
        save(find, out + "/fat-find-waiting.png");
        find.ButtonStartClick();
    });
    QObject::connect(find.ListBoxFound->model(), &QAbstractItemModel::rowsInserted, &find, [&] {
        // Drawn at the walk's next pump, once the hit is counted and scrolled into view.
        if (find.ListBoxFound->count() == 7)
            QTimer::singleShot(0, &find, [&] { save(find, out + "/fat-find-searching.png"); });
    });
    browser.MenuFindClick();
    Engine().Find = nullptr;
    Engine().Pump = nullptr;
    settle(300);
    save(browser, out + "/fat-browser-searched.png");
}
// "Find lost data" on a quick-formatted volume: the cluster dialog, the progress dialog
// during the search, and the browser on the Lost folder and on a lost folder's names.
void lostData(const QString& out, const char* image) {
    std::string error;
    if (!platform::systemDriveMap().attachImage(image, &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return;
    }
    ui::TMainForm_FAT browser(Engine());
    if (openDrive(browser, "QUICK16", 0, false) < 0) return;
    ui::QtLostData lost(&browser, browser.Options, &Engine());
    const ScopedPort<LostDataDialog> installed(Engine().LostData, &lost);
    Engine().Pump = [] { QApplication::processEvents(); };
    ui::TClusterDialog& dialog = lost.dialog();
    // A start after the end is refused with the limits; then the whole volume is searched.
    QTimer::singleShot(100, &dialog, [&] {
        save(dialog, out + "/fat-cluster-dialog.png");
        dialog.EditStartClus->setText("99999");
        dialog.ButtonApply->click();
        screenWhenBoxShows(dialog, out + "/fat-cluster-dialog-refused.png");
        dialog.ButtonOK->click();
        dialog.TrackBarStartClus->setValue(0);
        dialog.TrackBarEndClus->setValue(50);
        dialog.EditStartClus->setText("2");
        dialog.accept();
    });
    // The progress dialog over the disabled browser, as the screen shows it.
    ui::TStatusDialog& progress = browser.progressDialog();
    auto* during = new QTimer(&browser);
    QObject::connect(during, &QTimer::timeout, &browser, [&, during] {
        if (!progress.isVisible()) return;
        during->stop();
        saveScreen(out + "/fat-lost-search-progress.png");
    });
    during->start(0);
    browser.MenuFindLostDataClick();
    Engine().Pump = nullptr;
    settle(300);
    save(browser, out + "/fat-browser-lost.png");
    if (browser.LostNode && browser.LostNode->childCount() > 1) {
        browser.TreeView->setCurrentItem(browser.LostNode->child(1));
        settle(300);
        browser.LostNode->child(1)->setExpanded(true);
        save(browser, out + "/fat-browser-lost-folder.png");
    }
    // The deleted items of the lost folders, in place of their other files.
    browser.MenuLostDeleted->trigger();
    settle(300);
    for (int i = 0; browser.LostNode && i < browser.LostNode->childCount(); ++i) {
        browser.TreeView->setCurrentItem(browser.LostNode->child(i));
        settle(300);
        bool deleted = false;
        for (std::size_t row = 0; row < browser.listModel().Count(); ++row)
            deleted = deleted || browser.listModel().Item(row)->ImageIndex() == kImageDeletedFile;
        if (deleted) break;
    }
    save(browser, out + "/fat-browser-lost-deleted.png");
}

// The notice of a scan that meets a FAT partition whose boot sector is gone: a copy of the disk
// image with that sector zeroed.
void unopenedVolume(const QString& out, const char* disk) {
    const auto copy = std::filesystem::temp_directory_path() / "tarvik-screenshots-damaged-disk.img";
    std::error_code ec;
    std::filesystem::copy_file(disk, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return;
    {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(2048 * 512);
        const std::string zeros(512, '\0');
        file.write(zeros.data(), std::streamsize(zeros.size()));
    }
    std::string error;
    if (!platform::systemDriveMap().attachImage(copy.string(), &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return;
    }
    ui::TMainForm_FAT browser(Engine());
    browser.show();
    screenWhenBoxShows(browser, out + "/fat-scan-notice.png");
    browser.ScanDevices();
    ui::TDriveDlg& dialog = browser.driveDialog();
    dialog.show();
    dialog.FormActivate();
    save(dialog, out + "/fat-drive-dialog-unopened.png");
    dialog.hide();
    std::filesystem::remove(copy, ec);
}
}  // namespace

// The search for lost drives on a disk whose FAT32 partition entry was zeroed: the drive
// dialog's physical tab, the sector range dialog, and the logical list with what was found.
void lostDrives(const QString& out, const char* image) {
    std::string error;
    if (!platform::systemDriveMap().attachImage(image, &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return;
    }
    ui::TMainForm_FAT browser(Engine());
    browser.DevicesPending = false;
    browser.ScanDevices();
    ui::TDriveDlg& dialog = browser.driveDialog();
    dialog.show();
    dialog.FormActivate();
    dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhysicalDrv);
    for (int row = 0; row < dialog.ListView2->count(); ++row) {
        const TDevice* device = browser.Devices.Items(dialog.ListView2->item(row)->data(Qt::UserRole).toInt());
        if (device->LinuxSource().find(image) != std::string::npos) dialog.ListView2->setCurrentRow(row);
    }
    save(dialog, out + "/fat-drive-dialog-physical.png");
    ui::TSectorDialog& range = *dialog.SectorDialog;
    QTimer::singleShot(300, &range, [&] {
        range.grab().save(out + "/fat-sector-dialog.png");
        std::printf("%s\n", qPrintable(out + "/fat-sector-dialog.png"));
        range.ButtonOK->click();
    });
    dialog.ButtonFindClick();
    settle(100);
    save(dialog, out + "/fat-drive-dialog-found.png");
    dialog.hide();
}

// Runs f on the next modal dialog of class T once it is up; the dialog is closed after it.
template <class T>
void whenModalShows(QObject& owner, std::function<void(T&)> f) {
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, &owner, [poll, f] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        f(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start(20);
}

// The exFAT volume's files in the viewer and the properties dialog, through the browser's
// own commands, each drawn on the whole screen over the browser.
void exfatBrowser(const QString& out, const char* image) {
    std::string error;
    if (!platform::systemDriveMap().attachImage(image, &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return;
    }
    ui::TMainForm_FAT browser(Engine());
    if (openDrive(browser, "CARD 64", 1, true) < 0) return;
    auto selectFile = [&](ui::TreeNodeItem* node, const std::string& name) {
        browser.TreeView->setCurrentItem(node);
        browser.ShowFolder(node);
        auto& list = browser.listModel();
        bool found = false;
        for (std::size_t i = 0; i < list.Count(); ++i) {
            list.Item(i)->SetSelected(list.Item(i)->Caption() == name);
            found = found || list.Item(i)->Caption() == name;
        }
        browser.UpdateMenus();
        return found;
    };
    auto view = [&](const QString& file) {
        whenModalShows<ui::TFATSelectDialog>(browser, [](ui::TFATSelectDialog& d) { d.accept(); });
        whenModalShows<ui::TViewerDialog>(browser, [file](ui::TViewerDialog&) { saveScreen(file); });
        browser.MenuViewAsHexClick();
    };
    auto properties = [&](const QString& file) {
        whenModalShows<ui::TItemPropertiesDialog>(browser, [file](ui::TItemPropertiesDialog&) { saveScreen(file); });
        browser.MenuPropertiesClick();
    };
    if (selectFile(browser.RootNode, "readme.txt")) {
        view(out + "/exfat-viewer-hex.png");
        properties(out + "/exfat-properties-live.png");
    }
    if (selectFile(browser.DeletedNode, "gone-fragmented.bin")) {
        view(out + "/exfat-viewer-hex-deleted.png");
        properties(out + "/exfat-properties-deleted.png");
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The message boxes of the engine, as the program shows them.
    ui::QtUserDialogs dialogs;
    Engine().Dialogs = &dialogs;
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvik-screenshots OUTDIR NTFS-IMAGE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    SetShellOpenHandler([](const std::string&) {});
    platform::DriveMap map;
    std::string error;
    if (!map.attachImage(argv[2], &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return 2;
    }
    ui::TMainForm form(Engine(), map);
    form.setSavePath(QDir::tempPath());
    form.DriveList->setCurrentRow(0);
    form.btnScan->click();
    while (form.Scanning) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    QApplication::processEvents();
    form.foundFiles().setChecked(1, true);
    form.foundFiles().setChecked(2, true);
    save(form, out + "/ntfs-window-scanned.png");

    // The message that ends a recovery, over the window: the second checked file cannot be
    // written, as a folder has its name.
    {
        const QString target = QDir::tempPath() + "/tarvik-screenshot-recovery";
        QDir(target).removeRecursively();
        QDir().mkpath(target + "/" + form.foundFiles().row(2).name);
        form.setSavePath(target);
        screenWhenBoxShows(form, out + "/ntfs-recovery-summary.png");
        form.btnRecover->click();
        while (form.Recovering) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        QDir(target).removeRecursively();
        form.setSavePath(QDir::tempPath());
    }

    ui::TAboutDialog about(&form);
    save(about, out + "/about-dialog.png");

    ui::TStatusDialog status;
    status.Maximum = 1000;
    status.Setup({.Caption = "Saving files",
                  .Line1 = "Saving to " + QDir::tempPath().toStdString(),
                  .Line2 = "photos/holiday-0042.jpg",
                  .Line3 = "12 of 345 files",
                  .Bar = ProgressBar::WithTimeLeft});
    status.Show();
    status.StepIt();
    save(status, out + "/progress-dialog.png");
    status.hide();
    if (argc > 3) {
        fatBrowser(out, argv[3]);
        fatDialogs(out);
    }
    if (argc > 4) lostDrives(out, argv[4]);
    if (argc > 5) lostData(out, argv[5]);
    if (argc > 4) unopenedVolume(out, argv[4]);
    if (argc > 6) exfatBrowser(out, argv[6]);
    return 0;
}
