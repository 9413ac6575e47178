// The progress dialog and the debug box as a user meets them.
#include "platform/Clock.h"
#include "TestEngine.h"
#include "ports/Log.h"
#include "ui/TDebugBox.h"
#include "ui/TStatusDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tarvik;
using namespace tarvik::ui;

// Each slot makes its own dialog or box. The engine's log target points at the box only for two
// calls and is reset before the checks.
class ProgressAndLogTest : public QObject {
    Q_OBJECT
private slots:
    void statusDialogShowsTextsBarAndTimeLeft() {
        // The manual clock moves only when the test advances it, so the time-left text is exact.
        platform::ManualClock clock;
        TStatusDialog dialog(nullptr, clock);
        QCOMPARE(dialog.size(), QSize(313, 229));
        dialog.Maximum = 1000;
        dialog.Setup({.Caption = "Saving files", .Line1 = "Saving to /tmp/out", .Line2 = "report.doc", .Bar = ProgressBar::WithTimeLeft});
        dialog.Show();
        QCOMPARE(dialog.windowTitle(), QString("Saving files"));
        QCOMPARE(dialog.Label2->text(), QString("report.doc"));
        dialog.StepIt();
        clock.advance(5001);
        dialog.Step = 124;
        dialog.StepIt();
        clock.advance(5001);
        dialog.Step = 125;
        dialog.StepIt();
        // The expected values fit a first step of 1. Then 1 + 124 + 125 = 250 of Maximum 1000
        // gives 25, and 250 units in about 10 seconds leave 750 at 25 per second: the 30 seconds
        // shown.
        QCOMPARE(dialog.ProgressBar1->value(), 25);
        QCOMPARE(dialog.Label5->text(), QString("Time left: 30 second(s)"));
        // A Setup without a Bar choice hides the progress bar.
        dialog.Setup({.Caption = "No bar"});
        QVERIFY(!dialog.ProgressBar1->isVisible());
        dialog.Hide();
        QVERIFY(!dialog.isVisible());
    }

    void escapeAndCancelButtonCancelWithoutClosing() {
        TStatusDialog dialog;
        dialog.Setup({.Caption = "Searching", .Bar = ProgressBar::Plain});
        dialog.Show();
        QVERIFY(!dialog.Cancelled());
        // Escape only marks the dialog as cancelled; the dialog stays visible.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.Cancelled());
        QVERIFY(dialog.isVisible());  // the running operation hides it when it notices
        // Showing the dialog again clears Cancelled, so the Cancel button is tested from a fresh
        // state.
        dialog.Show();
        QVERIFY(!dialog.Cancelled());
        QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
        QVERIFY(dialog.Cancelled());
    }

    void debugBoxCollectsLinesAndPlacesItsWindow() {
        TDebugBox box;
        QCOMPARE(box.caption(), QString("Debug Box"));
        QCOMPARE(box.position(), poTopRight);
        QCOMPARE(box.width(), 250);
        QCOMPARE(box.height(), 200);
        QVERIFY(!box.visible());
        tarvik::test::Engine().LogLines = &box;
        tarvik::test::Engine().Log("first", 1);
        // An empty text still adds a line, giving two lines, and the newest becomes the current
        // row.
        tarvik::test::Engine().Log("", 3);
        tarvik::test::Engine().LogLines = nullptr;
        QCOMPARE(box.list()->count(), 2);
        QCOMPARE(box.list()->item(1)->text(), QString());
        QCOMPARE(box.list()->currentRow(), 1);
        box.setTimeStamp(true);
        box.Add("stamped");
        QVERIFY(box.list()->item(2)->text().endsWith(" - stamped"));

        box.setVisible(true);
        QVERIFY(box.window()->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // poTopRight places the window at the screen's right edge: x = screen width - 250, y = 0.
        QCOMPARE(box.window()->pos(), QPoint(screen.width() - 250, 0));
        box.setPosition(poBottomLeft);
        QCOMPARE(box.window()->pos(), QPoint(0, screen.height() - 200));
        box.setHeight(100);
        // A new height moves the window again so its bottom stays on the screen's lower edge: y =
        // screen height - 100.
        QCOMPARE(box.window()->pos(), QPoint(0, screen.height() - 100));
        box.setCaption("Log");
        QCOMPARE(box.window()->windowTitle(), QString("Log"));
    }
};

QTEST_MAIN(ProgressAndLogTest)
#include "progress_and_log_test.moc"
