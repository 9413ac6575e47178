// The welcome dialog on a real FAT16 image (mkfs.fat and mtools): each task button runs the
// drive selection and leaves the browser where the task goes on (Deleted, Lost, Root), a
// cancelled drive selection leaves it empty; Help keeps the dialog open; Escape and Enter
// close it with OK; the browser shows it at its first activation only.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TWelcomeDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::ui;
using tarvik::test::captions;
using tarvik::test::whenShown;

// Every test shares one FAT16 image attached to the engine's map, the recorded dialogs and the
// opened list, and builds its own browser.
class WelcomeDialogTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    std::filesystem::path image;
    test::RecordingDialogs dialogs;
    std::vector<std::string> opened;

    // Returns a shown browser owned by the caller and destroyed at the end of the test.
    std::unique_ptr<TMainForm_FAT> newBrowser() {
        auto browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        browser->show();
        return browser;
    }

    // Clicks the button once the dialog is up and answers what ShowWelcome returns.
    static bool clickInWelcome(TWelcomeDialog& welcome, QPushButton* button) {
        whenShown(welcome, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        const bool ok = welcome.ShowWelcome();
        // True only when ShowWelcome answered true and the dialog is no longer visible afterwards.
        return ok && !welcome.isVisible();
    }

private slots:
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        SetShellOpenHandler([this](const std::string& target) { opened.push_back(target); });
        LoadSettings(platform::systemRegistry());
        tarvik::test::Engine().Dialogs = &dialogs;
        std::string why;
        image = test::fixtureImage("fat16-browser", &why);
        if (image.empty()) QSKIP(why.c_str());
        std::string error;
        // The image is attached once to the engine's shared map, so each browser's drive dialog
        // can offer it.
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &error), error.c_str());
    }

    void looksAsTheUserExpects() {
        auto browser = newBrowser();
        TWelcomeDialog welcome(*browser);
        QCOMPARE(welcome.windowTitle(), QString("Welcome to Data Recovery"));
        QCOMPARE(welcome.OKBtn->text(), QString("Close"));
        QCOMPARE(welcome.BitBtn4->text(), QString("Help!"));
        // Close is the default button, which Enter relies on in a later test.
        QVERIFY(welcome.OKBtn->isDefault());
        for (QPushButton* task : {welcome.ButtonUndelete, welcome.ButtonFindLostData, welcome.ButtonFindLostDrive}) {
            QVERIFY(!task->icon().isNull());
            QVERIFY(task->iconSize().width() >= 32);
        }
        QVERIFY(!(welcome.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void recoverDeletedFilesOpensTheDriveAtItsDeletedFolder() {
        auto browser = newBrowser();  // the first use: the device scan runs as well
        TWelcomeDialog welcome(*browser);
        // The drive dialog is primed to pick the "BROWSER" entry when the task opens it.
        test::answerDriveDialog(*browser, "BROWSER");
        QVERIFY(clickInWelcome(welcome, welcome.ButtonUndelete));
        // Mode 2 is expected once a drive is open; a cancelled selection leaves Mode 1.
        QCOMPARE(browser->Mode, 2);
        QVERIFY(browser->DeletedNode);
        QCOMPARE(browser->TreeView->currentItem(), static_cast<QTreeWidgetItem*>(browser->DeletedNode));
        QVERIFY(browser->DeletedNode->isExpanded());
        // CurrentNode follows the tree selection only later, so QTRY_COMPARE waits for it.
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->DeletedNode));
        QVERIFY2(captions(browser->listModel()).contains("_ONE.TXT"), qPrintable(captions(browser->listModel()).join(",")));
    }

    void findLostDataOpensTheDriveAndSearchesIntoTheLostFolder() {
        auto browser = newBrowser();
        // The device scan is run beforehand with DevicesPending cleared, unlike the first-use test
        // above.
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        TWelcomeDialog welcome(*browser);
        test::answerDriveDialog(*browser, "BROWSER");
        QVERIFY(clickInWelcome(welcome, welcome.ButtonFindLostData));
        QCOMPARE(browser->Mode, 2);
        QVERIFY(browser->LostNode);
        QCOMPARE(browser->TreeView->currentItem(), static_cast<QTreeWidgetItem*>(browser->LostNode));
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
    }

    void findLostDriveStartsOnThePhysicalPageAndShowsRoot() {
        auto browser = newBrowser();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        TWelcomeDialog welcome(*browser);
        TDriveDlg& drives = browser->driveDialog();
        // The logical page is made current first, so physicalFirst can only hold if the task
        // switches to the physical page itself.
        drives.PageControl1->setCurrentWidget(drives.TabsheetLogicalDrv);
        bool physicalFirst = false;
        whenShown(drives, [&] {
            physicalFirst = drives.PageControl1->currentWidget() == drives.TabSheetPhysicalDrv;
            // The lost-drive search would add the drive to the logical page; it is there already.
            drives.PageControl1->setCurrentWidget(drives.TabsheetLogicalDrv);
            // The drive is picked on the logical page, and OK ends the selection.
            drives.ListView1->setCurrentRow(test::driveRow(drives, "BROWSER"));
            QTest::mouseClick(drives.ButtonOK, Qt::LeftButton);
        });
        QVERIFY(clickInWelcome(welcome, welcome.ButtonFindLostDrive));
        QVERIFY(physicalFirst);
        QCOMPARE(browser->Mode, 2);
        QCOMPARE(browser->TreeView->currentItem(), static_cast<QTreeWidgetItem*>(browser->RootNode));
        QVERIFY(browser->RootNode->isExpanded());
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->RootNode));
        QVERIFY(captions(browser->listModel()).contains("OLD.TXT"));
    }

    void aCancelledDriveSelectionStillClosesTheDialog() {
        auto browser = newBrowser();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        TWelcomeDialog welcome(*browser);
        // One welcome dialog is reused for all three tasks, and each gets a Cancel answer before
        // its click.
        for (QPushButton* task : {welcome.ButtonUndelete, welcome.ButtonFindLostData, welcome.ButtonFindLostDrive}) {
            test::answerDriveDialog(*browser, QString());  // Cancel
            QVERIFY2(clickInWelcome(welcome, task), qPrintable(task->toolTip()));
            // After a cancel the browser stays on its empty page with no current drive.
            QCOMPARE(browser->Mode, 1);
            QCOMPARE(browser->Notebook1->currentWidget(), browser->DummyPage);
            QVERIFY(!browser->CurrentDrive);
        }
    }

    void helpKeepsItOpenAndEveryWayOutAnswersOk() {
        auto browser = newBrowser();
        TWelcomeDialog welcome(*browser);
        opened.clear();
        bool openAfterHelp = false;
        // Visibility is read right after Help, and Escape then ends the dialog.
        whenShown(welcome, [&] {
            QTest::mouseClick(welcome.BitBtn4, Qt::LeftButton);
            openAfterHelp = welcome.isVisible();
            QTest::keyClick(&welcome, Qt::Key_Escape);
        });
        QVERIFY(welcome.ShowWelcome());
        QVERIFY(openAfterHelp);
        // Help opened exactly the help page and nothing else.
        QCOMPARE(opened, std::vector<std::string>{Settings().HelpURL});

        // Enter while Close has the focus, which it has when the dialog opens; the close box.
        bool closeFocused = false;
        whenShown(welcome, [&] {
            // The focus is checked before Enter, since Enter reaches Close only while Close holds
            // the focus.
            closeFocused = welcome.focusWidget() == welcome.OKBtn;
            QTest::keyClick(&welcome, Qt::Key_Return);
        });
        QVERIFY(welcome.ShowWelcome());
        QVERIFY(closeFocused);
        whenShown(welcome, [&] { welcome.close(); });
        QVERIFY(welcome.ShowWelcome());
        QCOMPARE(browser->Mode, 1);  // none of these touched the browser
    }

    void theBrowserShowsItAtItsFirstActivationOnly() {
        TMainForm_FAT browser(tarvik::test::Engine());
        int shown = 0;
        // The welcome itself is replaced by a counter, so only the number of first activations is
        // measured.
        browser.FirstActivation = [&shown] { ++shown; };
        browser.show();
        browser.activateWindow();
        QTRY_COMPARE(shown, 1);
        QVERIFY(browser.Activated);
        // Activated again after another window had the focus: no second welcome.
        QWidget other;
        other.show();
        other.activateWindow();
        // The other window must really hold the focus before the browser is activated again.
        QTRY_VERIFY(other.isActiveWindow());
        browser.activateWindow();
        QTRY_VERIFY(browser.isActiveWindow());
        // The short wait lets a late activation event arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(WelcomeDialogTest)
#include "welcome_dialog_test.moc"
