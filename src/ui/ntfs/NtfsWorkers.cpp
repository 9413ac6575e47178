/*
 * Connects the NTFS engine's scan and recovery loops to the window. Each worker thread implements
 * the engine's sink or host interface by passing work to the window's thread through
 * onWindowThread, which blocks the worker until the window has done that step. Because of this,
 * the locals that those lambdas capture by reference stay alive while the lambdas run. The window
 * sets the run flags before it starts a worker, and the worker clears them at its end. A closing
 * window drops the handed-over calls, so host queries then return their defaults.
 */
#include "ui/ntfs/NtfsWorkers.h"

#include "ntfs/FileTime.h"
#include "ntfs/RecoveryLoop.h"
#include "ntfs/Scan.h"
#include "ntfs/Volume.h"
#include "ui/ntfs/TMainForm.h"

#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>

#include <algorithm>
#include <climits>

namespace tarvik::ui {

// The text is empty when the file time has no local calendar date.
QString ListDateText(std::uint64_t fileTime) {
    const auto local = ntfs::FileTimeToLocal(fileTime);
    if (!local) return {};
    const std::tm& t = local->calendar;
    const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    const QTime time(t.tm_hour, t.tm_min, t.tm_sec);
    // The default locale, so the short date follows the user's settings.
    const QLocale locale;
    QString text = locale.toString(date, QLocale::ShortFormat);
    // The long time without its zone name, which says nothing here and would not fit the column.
    if (time != QTime(0, 0) || local->fraction != 0) {
        QString format = locale.timeFormat(QLocale::LongFormat);
        // Removing every 't' drops the zone name from the long format, and trimmed then removes
        // the space left behind.
        format.remove('t');
        text += " " + locale.toString(time, format.trimmed());
    }
    return text;
}

namespace {

// The scan's reports, each carried out on the window's thread.
class WindowScanSink : public ntfs::ScanSink {
public:
    WindowScanSink(TMainForm& form, const ntfs::TNtfsGeometry& geometry) : form_(form), geometry_(geometry) {}

    // The text is converted before the call is handed over, so only the label update runs on the
    // window's thread.
    void SetFact(ntfs::ScanFact which, const std::string& text) override {
        const QString label = QString::fromStdString(text);
        form_.onWindowThread([&] {
            switch (which) {
                case ntfs::ScanFact::DriveName: form_.DriveName->setText(label); break;
                case ntfs::ScanFact::DriveSerial: form_.DriveSerial->setText(label); break;
                case ntfs::ScanFact::DriveSize: form_.DriveSize->setText(label); break;
                case ntfs::ScanFact::DriveMFTLocation: form_.DriveMFTLocation->setText(label); break;
                case ntfs::ScanFact::DriveMFTSize: form_.DriveMFTSize->setText(label); break;
                case ntfs::ScanFact::DriveMFTRecordsCount: form_.DriveMFTRecordsCount->setText(label); break;
            }
        });
    }

    void LoopStarting(std::uint64_t recordCount) override {
        // Only records from kFirstUserRecord on are visited. A record count that is not above it
        // gives 0 instead of wrapping the unsigned subtraction.
        const std::uint64_t visits = recordCount > ntfs::kFirstUserRecord ? recordCount - ntfs::kFirstUserRecord : 0;
        form_.onWindowThread([&] {
            form_.Geometry = geometry_;  // the geometry is final once the loop starts
            // The list is cleared here and not when the scan was started, so the old results stay
            // visible until the loop begins.
            form_.foundFiles().clear();
            form_.setProgressRange(visits);
            form_.btnScan->setText("Stop scan...");
            form_.btnRecover->setEnabled(false);
        });
    }

    void Visited(std::uint64_t recordsDone) override {
        form_.onWindowThread([&] { form_.setProgressValue(recordsDone); });
    }

    // The rows are built on the worker thread; only the append and the count label run on the
    // window's thread, once per batch.
    void Found(std::vector<ntfs::FoundFile> batch) override {
        std::vector<FoundRow> rows;
        rows.reserve(batch.size());
        for (const auto& f : batch) {
            FoundRow row;
            row.caption = QString::fromStdString(ntfs::PositionCaption(f.position));
            row.position = f.position;
            row.name = QString::fromStdString(f.name);
            row.type = QString::fromStdString(f.type);
            row.size = QString::number(f.size);
            row.created = ListDateText(f.created);
            row.modified = ListDateText(f.modified);
            row.record = f.record;
            row.stream = f.stream;
            rows.push_back(std::move(row));
        }
        form_.onWindowThread([&] {
            form_.foundFiles().append(std::move(rows));
            // The count shown is the model's total, so it grows batch by batch.
            form_.DeleteFileCount->setText(QString::fromUtf8("Deleted files：") +
                                           QString::number(form_.foundFiles().count()));
        });
    }

    // The stopped flag is ignored: a stopped scan and a finished scan leave the buttons the same
    // way.
    void Finished(bool) override {
        form_.onWindowThread([&] {
            form_.btnScan->setText("Start scan...");
            form_.btnRecover->setEnabled(true);
        });
    }

private:
    TMainForm& form_;
    const ntfs::TNtfsGeometry& geometry_;
};

// What the recovery asks of the window, item by item, on the window's thread.
class WindowRecoveryHost : public ntfs::RecoveryHost {
public:
    explicit WindowRecoveryHost(TMainForm& form) : form_(form) {}

    // Reads the count on the window's thread; a closing window leaves n at 0.
    std::size_t ItemCount() override {
        std::size_t n = 0;
        form_.onWindowThread([&] { n = static_cast<std::size_t>(form_.foundFiles().count()); });
        return n;
    }
    // Copies one row into a RecoveryItem. An index past the end, or a closing window, gives no
    // item.
    std::optional<ntfs::RecoveryItem> Item(std::size_t index) override {
        std::optional<ntfs::RecoveryItem> item;
        form_.onWindowThread([&] {
            auto& model = form_.foundFiles();
            if (index >= static_cast<std::size_t>(model.count())) return;
            const FoundRow& row = model.row(static_cast<int>(index));
            item = ntfs::RecoveryItem{row.checked, row.caption.toStdString(), row.name.toStdString(), row.position, {},
                                      row.stream};
        });
        asked_ = index;
        // An unchecked item is done as soon as it is asked for; a checked one is done only when
        // Step reports it.
        if (item && !item->checked) done_ = index + 1;
        return item;
    }
    bool UseOwnNames() override {
        bool own = true;
        form_.onWindowThread([&] { own = form_.rb1->isChecked(); });
        return own;
    }
    std::string SaveFolder() override {
        std::string folder;
        form_.onWindowThread([&] { folder = form_.savePath().toStdString(); });
        return folder;
    }
    void Step() override {
        // Marks the item asked for last as done and moves the bar one step; the bar's range is the
        // checked count set before the worker started.
        done_ = asked_ + 1;
        form_.onWindowThread([&] { form_.setProgressValue(static_cast<std::uint64_t>(form_.PB->value()) + 1); });
    }
    // Kept for the message that follows once the window is idle again.
    void Summary(const ntfs::RecoverySummary& summary) override {
        summary_ = summary;
        form_.onWindowThread([&] {
            // Example: rows 0-4 with rows 1, 3 and 4 checked. Row 1 is stepped, row 3 is asked
            // for, and a stop comes before its Step. done_ stays at 3, so checkedFrom(3) gives 2
            // rows not reached. done_ is clamped to INT_MAX for the int parameter.
            if (summary.stopped)
                notReached_ = static_cast<std::size_t>(
                    form_.foundFiles().checkedFrom(static_cast<int>(std::min<std::size_t>(done_, INT_MAX))));
        });
    }
    // On the window's thread.
    void Report() {
        // Nothing is reported when no summary has arrived.
        if (summary_) form_.reportRecovery(*summary_, notReached_);
    }

private:
    TMainForm& form_;
    std::optional<ntfs::RecoverySummary> summary_;
    std::size_t notReached_ = 0;  // checked items a stop left undone
    std::size_t asked_ = 0;  // the item the loop asked for last
    std::size_t done_ = 0;   // the items before this index are done with (or were not checked)
};

}  // namespace

// The drive text is copied into the worker. The form is captured by reference, and the form's
// destructor keeps it valid by joining every worker.
void StartScanThread(TMainForm& form, const QString& driveText) {
    const std::string drive = driveText.toStdString();
    form.startWorker([&form, drive] {
        std::string error;
        auto volume = ntfs::OpenVolume(drive, &error, form.driveMap());
        if (volume) {
            ntfs::TNtfsGeometry geometry;
            WindowScanSink sink(form, geometry);
            // RunScan fills geometry while sink holds a reference to it; LoopStarting copies it
            // into the window.
            const auto result = ntfs::RunScan(*volume, sink, form.StopScan, &geometry);
            // Only a scan that was not stopped and has missed parts warns; a stopped scan is
            // incomplete because the user asked for it.
            if (const std::string missed = ntfs::IncompleteScanText(result); !missed.empty() && !result.stopped)
                form.onWindowThread([&] { form.reportIncompleteScan(missed); });
        }
        // Cleared on every path, including a volume that failed to open, which reports nothing.
        form.Scanning = false;
    });
}

void StartRecoverThread(TMainForm& form, const QString& driveText, int checkedCount) {
    const std::string drive = driveText.toStdString();
    // The geometry is copied now, on the window's thread, so a later scan cannot change what this
    // recovery reads.
    const ntfs::TNtfsGeometry geometry = form.Geometry;
    // The bar counts checked items, and Step adds one for each.
    form.setProgressRange(static_cast<std::uint64_t>(checkedCount));
    form.btnRecover->setText("Stop recovery");
    form.btnScan->setEnabled(false);
    form.startWorker([&form, drive, geometry] {
        std::string error;
        auto volume = ntfs::OpenVolume(drive, &error, form.driveMap());
        WindowRecoveryHost host(form);
        if (volume) ntfs::RunRecovery(*volume, geometry, host, form.StopRecovery);
        // The window is idle before the message shows, and the message has been shown when
        // Recovering reads false on the window's thread.
        form.onWindowThread([&] {
            form.Recovering = false;
            form.btnRecover->setText("Recovery");
            form.btnScan->setEnabled(true);
            // host lives on the worker's stack and this call blocks the worker, so Report runs
            // while host still exists.
            if (volume) host.Report();
            else form.reportVolumeError(QString::fromStdString(error));
        });
        form.Recovering = false;  // also when the window is closing and took no more calls
    });
}

}  // namespace tarvik::ui
