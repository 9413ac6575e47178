// Shared by the GUI tests of the browser's dialogs: modal dialogs answered from a timer,
// the fixture drive opened through the drive dialog, the list's captions, and a clock that
// makes every progress refresh due.
#pragma once

#include "TestSupport.h"
#include "TestEngine.h"

#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/fat/FileListModel.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TMainForm_FAT.h"

#include <atomic>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace tarvik::test {

// Each reading of the clock is 0.6 s after the one before: every refresh of a progress dialog
// is due, so a search pumps the events at every poll and its time-left estimate runs, without
// the test waiting for real time to pass.
class SteppingClock : public platform::Clock {
public:
    std::uint32_t tickMs() const override { return now_ += 600; }

private:
    mutable std::atomic<std::uint32_t> now_{1000};
};

// The start of a browser test: the settings in config, the dialogs port, and the fixture
// image attached to the drive map. skip: the image cannot be made here (why says so).
struct FixtureStart {
    bool ok = false, skip = false;
    std::string why;
};
inline FixtureStart startWithFixture(const TempDir& config, UserDialogs& dialogs, const std::string& fixture) {
    qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
    LoadSettings(platform::systemRegistry());
    tarvik::test::Engine().Dialogs = &dialogs;
    FixtureStart start;
    const auto image = fixtureImage(fixture, &start.why);
    if (image.empty()) {
        start.skip = true;
        return start;
    }
    start.ok = DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &start.why);
    return start;
}

// Runs f on the dialog once it is shown (polled, so nothing waits inside another loop). A
// modal dialog that f leaves open is rejected, so a failed check cannot hang the test;
// leaveOpen is for a dialog that stays open on purpose (the find dialog while it searches).
inline void whenShown(QWidget& dialog, std::function<void()> f, bool leaveOpen = false) {
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, f, leaveOpen] {
        if (!dialog.isVisible()) return;
        poll->stop();
        poll->deleteLater();
        f();
        if (auto* modal = qobject_cast<QDialog*>(&dialog); !leaveOpen && modal && modal->isVisible() && modal->isModal())
            modal->reject();
    });
    poll->start(10);
}

// Clicks a button as the user's mouse does: through its window, where a modal dialog that
// blocks the window keeps the click away (the widget overload of QTest hands it over directly).
inline void clickThroughWindow(QWidget* button) {
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(top, button->rect().center()));
}

// The drive dialog's logical row whose text starts with label, -1 when none.
inline int driveRow(ui::TDriveDlg& dialog, const QString& label) {
    for (int i = 0; i < dialog.ListView1->count(); ++i)
        if (dialog.ListView1->item(i)->text().startsWith(label)) return i;
    return -1;
}

// Answers the next drive dialog: the logical drive labelled label, or Cancel when empty.
inline void answerDriveDialog(ui::TMainForm_FAT& browser, const QString& label) {
    ui::TDriveDlg& dialog = browser.driveDialog();
    whenShown(dialog, [&dialog, label] {
        if (label.isEmpty()) {
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            return;
        }
        dialog.PageControl1->setCurrentWidget(dialog.TabsheetLogicalDrv);
        const int row = driveRow(dialog, label);
        if (row < 0) return;
        dialog.ListView1->setCurrentRow(row);
        QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
    });
}

// A shown browser after its device scan, with the logical drive labelled label opened
// through the drive dialog (no drive when the scan was cancelled or the label is missing).
inline std::unique_ptr<ui::TMainForm_FAT> openBrowserOn(const QString& label) {
    auto browser = std::make_unique<ui::TMainForm_FAT>(tarvik::test::Engine());
    browser->show();
    browser->DevicesPending = false;
    if (!browser->ScanDevices()) return browser;
    answerDriveDialog(*browser, label);
    browser->MenuDriveClick();
    return browser;
}

// Selects a tree node as the user does and waits for the list it fills.
inline bool selectNode(ui::TMainForm_FAT& browser, QTreeWidgetItem* node) {
    browser.TreeView->setCurrentItem(node);
    return QTest::qWaitFor([&] { return static_cast<QTreeWidgetItem*>(browser.CurrentNode) == node; }, 2000);
}

inline QStringList captions(ui::FileListModel& list) {
    QStringList out;
    for (std::size_t i = 0; i < list.Count(); ++i) out << QString::fromStdString(list.Item(i)->Caption());
    return out;
}

}  // namespace tarvik::test

namespace tarvik::test {

// Runs f on the next modal dialog of class T, for dialogs that a command makes for itself.
template <class T>
void whenModal(QObject& owner, std::function<void(T&)> f) {
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, &owner, [poll, f] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        f(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start(10);
}

}  // namespace tarvik::test
