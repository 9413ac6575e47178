// The system information dialog, opened from the browser's menu and closed with OK, Escape
// and the close box: its pages, columns and rows.
#include "BrowserTestSupport.h"
#include "TestEngine.h"

#include "ui/TDialogSystemInfo.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// POSIX's null-terminated array of environment strings, counted below against the Environment
// page.
extern char** environ;

using namespace tarvik;
using namespace tarvik::ui;

class SystemInfoTest : public QObject {
    Q_OBJECT
    QTemporaryDir config;
private slots:
    // Settings the dialog may read or write stay in a temporary folder.
    void initTestCase() { qputenv("TARVIK_CONFIG_DIR", config.path().toUtf8()); }

    void pagesAndColumnsAreThere() {
        TDialogSystemInfo dialog(tarvik::test::Engine());
        QCOMPARE(dialog.windowTitle(), QString("System Information"));
        QCOMPARE(dialog.PageControl->count(), 4);
        const QStringList pages{"Hardware", "Software", "Drives", "Environment"};
        for (int i = 0; i < 4; ++i) QCOMPARE(dialog.PageControl->tabText(i), pages[i]);
        QCOMPARE(dialog.ListView3->headerItem()->text(2), QString("Total size"));
        // The Hardware page is expected to hold five rows, the first being the processor count.
        QCOMPARE(dialog.ListView1->topLevelItemCount(), 5);
        QCOMPARE(dialog.ListView1->topLevelItem(0)->text(0), QString("Number of processors:"));
        int variables = 0;
        // Counts entries up to the terminating null pointer, so the Environment page must have one
        // row per variable.
        for (char** entry = environ; *entry; ++entry) ++variables;
        QCOMPARE(dialog.ListView4->topLevelItemCount(), variables);
        QVERIFY(dialog.ListView2->findItems("Kernel version:", Qt::MatchExactly).size() == 1);
        // The folder of the system's libraries, as it is on this machine.
        const auto system = dialog.ListView2->findItems("System directory:", Qt::MatchExactly);
        QCOMPARE(system.size(), 1);
        // Column 1 holds the value. It must name an existing folder other than /usr/bin.
        QVERIFY2(QFileInfo(system[0]->text(1)).isDir() && system[0]->text(1) != "/usr/bin", qPrintable(system[0]->text(1)));
    }

    // One dialog is reused three times. OK, Escape and the close box must each make ShowSystemInfo
    // return true.
    void everyWayOfClosingClosesWithOk() {
        TDialogSystemInfo dialog(tarvik::test::Engine());
        test::whenShown(dialog, [&] { QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton); });
        QVERIFY(dialog.ShowSystemInfo());
        test::whenShown(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QVERIFY(dialog.ShowSystemInfo());
        test::whenShown(dialog, [&] { dialog.close(); });
        QVERIFY(dialog.ShowSystemInfo());
    }

    void theBrowserMenuOpensIt() {
        TMainForm_FAT browser(tarvik::test::Engine());
        bool shown = false;
        // The queued lambda runs inside the modal loop that MenuSysInfoClick starts. It waits
        // until the dialog is the active modal widget, then closes it so the click can return.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<TDialogSystemInfo*>(QApplication::activeModalWidget()));
            shown = true;
            QApplication::activeModalWidget()->close();
        });
        browser.MenuSysInfoClick();
        QVERIFY(shown);
    }
};

QTEST_MAIN(SystemInfoTest)
#include "system_info_test.moc"
