// The NTFS recovery window, the program's main window: the fixed NTFS volumes, the facts
// of the chosen one, the list of found deleted files, the save folder and naming option.
#pragma once

#include "ntfs/BootSector.h"
#include "platform/DriveMap.h"
#include "ports/UserDialogs.h"
#include "ui/ntfs/FoundFilesModel.h"

#include <QDeadlineTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;
class QGroupBox;

namespace tarvik::ntfs {
struct RecoverySummary;
}

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TAboutDialog;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // engine: where the log goes; map: the drives to list; dialogs: where messages go (a real
    // box when null).
    TMainForm(EngineContext& engine, platform::DriveMap& map, UserDialogs* dialogs = nullptr,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shared with the scan and recovery workers: set by the window before a worker starts,
    // cleared by the worker when it ends; the Stop flags are polled before each record or file.
    std::atomic<bool> Scanning{false};
    std::atomic<bool> StopScan{false};
    std::atomic<bool> Recovering{false};
    std::atomic<bool> StopRecovery{false};

    // The window that "FAT/FAT32" shows modally; unset until the browser exists.
    void setFatBrowser(std::function<void()> show) { showFatBrowser_ = std::move(show); }
    void setAboutDialog(TAboutDialog* about) { about_ = about; }

    // Writes the volume label and serial number into the facts box and returns the four
    // OEM bytes of the boot sector, "" when the volume cannot be opened.
    QString ProbeFileSystem(const QString& driveText);
    // Fills the volume list with the fixed NTFS volumes of the drive map, those the lost-drive
    // search found marked " (lost)".
    void BuildVolumeList();
    // The drive text of the selected volume line, "" when none is selected.
    QString selectedDrive() const;
    QString savePath() const;
    void setSavePath(const QString& folder);

    FoundFilesModel& foundFiles() { return model_; }
    platform::DriveMap& driveMap() { return map_; }

    // Runs f on the window's thread; from a worker, the worker waits until it is done.
    // Once the window is closing, workers' calls are dropped.
    void onWindowThread(const std::function<void()>& f);
    // Runs work on a new worker thread that the window waits for when it is destroyed.
    void startWorker(std::function<void()> work);
    void setProgressRange(std::uint64_t maximum);
    void setProgressValue(std::uint64_t value);
    // One message at the end of a recovery: the files written, skipped and failed, and the
    // save folder; the failures with their reasons. notReached: checked files a stop left
    // undone, counted as skipped. Each skip and failure goes to the log as well.
    void reportRecovery(const ntfs::RecoverySummary& summary, std::size_t notReached = 0);
    void reportVolumeError(const QString& error);
    // The scan ended without looking at every record (a truncated image, unreadable sectors).
    void reportIncompleteScan(const std::string& missed);
    ntfs::TNtfsGeometry Geometry{};

    // Controls by their names, for the workers' hand-over and the tests.
    QPushButton *btnHome, *btnHelp, *btnAbout, *btnScan, *btnFAT, *btnRecover, *btnOpenImage;
    QTreeView* ListView1;
    QLabel *Label1, *Label2, *Drive_Title, *Drive_Icon, *DriveName, *DriveSerial, *DriveSize, *DriveMFTLocation,
        *DriveMFTSize, *DriveMFTRecordsCount, *DeleteFileCount;
    QListWidget* DriveList;
    QLineEdit* edPath;
    QComboBox* DCB;
    QTreeView* DLB;
    QGroupBox* RadioGroup1;
    QRadioButton *rb1, *rb2;
    QCheckBox* CheckBox1;
    QProgressBar* PB;
    int SortColumn = 0;

public slots:
    void btnScanClick();
    void btnRecoverClick();
    void btnFATClick();
    void btnHomeClick();
    void btnHelpClick();
    void btnAboutClick();
    void btnOpenImageClick();
    void CheckBox1Click();
    void DLBChange();
    void DCBChange();
    void ListView1ColumnClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    // Back from the FAT browser, whose lost-drive search may have found NTFS volumes: the list
    // is built again when the map has changed.
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    QWidget* buildTopBar();
    QWidget* buildBottomPanel();
    void message(const std::string& text);
    void revealFolder(const QString& folder);

    platform::DriveMap& map_;
    std::size_t listedFromMap_ = 0;  // the map's volumes when the list was built
    EngineContext& engine_;
    UserDialogs* dialogs_;
    std::unique_ptr<UserDialogs> ownDialogs_;
    FoundFilesModel model_;
    QFileSystemModel* folders_ = nullptr;
    TAboutDialog* about_ = nullptr;
    std::function<void()> showFatBrowser_;
    QDeadlineTimer revealUntil_;
    bool foldersRemoving_ = false;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    std::atomic<bool> closing_{false};
    int progressShift_ = 0;  // the bar counts in units of 2^shift when the total is large
};

}  // namespace tarvik::ui
