// The lost-data search in the browser on a FAT16 volume that mkfs.fat quick-formatted after
// mtools filled it: the cluster dialog's captions, sliders, size label, Apply and OK; "Find
// lost data" from the menu and from the welcome dialog fills the Lost folder, selects,
// expands and lists it; a lost folder is browsed like any other; the options' size estimate
// reaches the search.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/ScopedPort.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TClusterDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TWelcomeDialog.h"
#include "ui/ports/QtLostData.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTreeWidget>

using namespace tarvik;
using namespace tarvik::ui;
using tarvik::test::captions;
using tarvik::test::whenShown;

using tarvik::test::SteppingClock;

// Checks the lost-data search on a quick-formatted FAT16 image and the cluster range dialog around
// it. Each test builds its own browser, so no search result carries over from one slot to the
// next.
class FatLostDataTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    std::filesystem::path image;
    // Installed as the engine's Dialogs, so message boxes are recorded and can be counted instead
    // of waiting for a user.
    test::RecordingDialogs dialogs;

    // Every browser test opens the drive answered as "QUICK16", so each slot starts from a freshly
    // read volume.
    std::unique_ptr<TMainForm_FAT> openBrowser() { return test::openBrowserOn("QUICK16"); }

private slots:
    // The config directory is redirected before LoadSettings, so the settings are read from and
    // written to the temporary directory.
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        LoadSettings(platform::systemRegistry());
        tarvik::test::Engine().Dialogs = &dialogs;
        std::string why;
        image = test::fixtureImage("fat16-quick-formatted", &why);
        // fixtureImage returns an empty path with a reason when the image cannot be made here; the
        // whole test case is then skipped rather than failed.
        if (image.empty()) QSKIP(why.c_str());
        std::string error;
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &error), error.c_str());
    }

    void clusterDialogProposesTheWholeVolumeAndShowsTheSize() {
        TClusterDialog dialog;
        dialog.Engine = &tarvik::test::Engine();
        QCOMPARE(dialog.windowTitle(), QString("Select cluster range"));
        dialog.MaxCluster = 1000;
        // StartCluster and EndCluster are written only to show that the first showing ignores them
        // in the edits; they are still the values kept on Cancel.
        dialog.StartCluster = 40;  // the first use proposes 2 .. MaxCluster + 1 whatever is written
        dialog.EndCluster = 50;
        dialog.BytesPerCluster = 2048;
        QString start, end, size, group1, group2;
        whenShown(dialog, [&] {
            start = dialog.EditStartClus->text();
            end = dialog.EditEndClus->text();
            size = dialog.LabelSize->text();
            group1 = dialog.GroupBox1->title();
            group2 = dialog.GroupBox2->title();
        });
        // The dialog is not accepted, so Execute returns false and the fields the caller wrote
        // survive.
        QVERIFY(!dialog.Execute());
        QCOMPARE(group1, QString("Start cluster (min. 2)"));
        QCOMPARE(group2, QString("End cluster (max. 1001)"));
        QCOMPARE(start, QString("2"));
        QCOMPARE(end, QString("1001"));
        // 1000 x 2048 = 2,048,000 bytes, about 1.95 MB, which is shown rounded to whole megabytes.
        QCOMPARE(size, QString("2 MB"));  // 1000 clusters of 2 KiB
        QCOMPARE(dialog.StartCluster, 40u);  // cancelled: the fields stay
        // The slider works in steps of 0 to 50, not in clusters; the edits are scaled from that
        // step.
        QCOMPARE(dialog.TrackBarStartClus->maximum(), 50);
    }

    void slidersEditsApplyAndOk() {
        TClusterDialog dialog;
        dialog.Engine = &tarvik::test::Engine();
        dialog.MaxCluster = 1000;
        dialog.BytesPerCluster = 4096;
        QString afterDrag, sizeAfterApply, sizeBeforeApply;
        whenShown(dialog, [&] {
            // With MaxCluster 1000 the end runs from 3 to 1001, so step 10 gives 3 + 998/5 =
            // 202.6, rounded to 203.
            dialog.TrackBarEndClus->setValue(10);   // 3 + 10/50 x 998 = 202.6
            dialog.TrackBarStartClus->setValue(5);  // 2 + 5/50 x 998 = 101.8
            // Step 20 would give 2 + 20/50 x 998 = 401.2, past the end's 203, so the start edit
            // keeps 102.
            dialog.TrackBarStartClus->setValue(20);  // past the end slider: the edit stays
            afterDrag = dialog.EditStartClus->text() + ":" + dialog.EditEndClus->text();
            dialog.EditEndClus->setText("1101");
            sizeBeforeApply = dialog.LabelSize->text();
            QTest::mouseClick(dialog.ButtonApply, Qt::LeftButton);
            sizeAfterApply = dialog.LabelSize->text();
            dialog.EditStartClus->setText("not a number");
            // An end of 1101 lies beyond MaxCluster + 1 = 1001, so OK is refused with one message
            // and the dialog stays open for the next step.
            QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);  // 1101 is past the last cluster
            dialog.EditEndClus->setText("1001");
            QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        });
        // Set before Execute so that the unparseable start text leaves this 7 in place; 7 is not
        // what the edit showed.
        dialog.StartCluster = 7;
        // Messages from earlier tests are cleared, so the count below sees only this dialog's
        // refusal.
        dialogs.messages.clear();
        QVERIFY(dialog.Execute());
        QCOMPARE(afterDrag, QString("102:203"));
        // 102 clusters x 4096 = 417,792 bytes, under half a megabyte, so the label rounds it to 0.
        QCOMPARE(sizeBeforeApply, QString("0 MB"));  // (203 - 102 + 1) x 4 KiB
        QCOMPARE(sizeAfterApply, QString("4 MB"));   // (1101 - 102 + 1) x 4 KiB = 3.9 MB
        QCOMPARE(dialogs.messages.size(), std::size_t(1));  // the refused end
        QCOMPARE(dialog.StartCluster, 7u);           // not a number: the caller's value stays
        QCOMPARE(dialog.EndCluster, 1001u);
    }

    void findLostDataFillsSelectsAndListsTheLostFolder() {
        auto browser = openBrowser();
        QVERIFY(browser->LostNode);
        // The lost-data dialog is built on the browser's options and engine, then put in the
        // engine's LostData port so the menu command uses it.
        QtLostData lostData(browser.get(), browser->Options, &browser->Engine);
        const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &lostData);
        // The OK click is queued before the menu command. MenuFindLostDataClick only returns after
        // the search, since its results are checked straight after it.
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        QVERIFY(browser->MenuFindLostData->isEnabled());
        browser->MenuFindLostDataClick();
        QVERIFY(browser->isEnabled());
        QCOMPARE(browser->TreeView->currentItem(), static_cast<QTreeWidgetItem*>(browser->LostNode));
        QVERIFY(browser->LostNode->isExpanded());
        // QTRY_COMPARE retries while events run, because the list may be switched to the Lost node
        // after the tree selection.
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
        // Folders first, numbers in the names by their value; no date where none is known.
        const QStringList rows = captions(browser->listModel());
        // Sorted by value, "cluster 10.MP3" comes after "cluster 9.PDF", where plain text order
        // would put it before "cluster 2".
        const QStringList expected{"cluster 2",     "cluster 4",      "cluster 6.JPG",  "cluster 7.PNG", "cluster 8.ZIP",
                                   "cluster 9.PDF", "cluster 10.MP3", "cluster 29.MP3", "cluster 44.MP3"};
        QCOMPARE(rows, expected);
        auto& list = browser->listModel();
        for (int row = 0; row < list.rowCount(); ++row)
            QCOMPARE(list.data(list.index(row, 2), Qt::DisplayRole).toString(), QString());
        // The two lost folders, "cluster 2" and "cluster 4", are the only tree children of the
        // Lost node.
        QCOMPARE(browser->LostNode->childCount(), 2);
        // A lost folder lists its original names.
        test::selectNode(*browser, browser->LostNode->child(0));
        QTRY_VERIFY2(captions(browser->listModel()).contains("README.TXT"),
                     qPrintable(captions(browser->listModel()).join(",")));
        // A second search from inside the Lost tree starts over cleanly.
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        // This time the current node is a lost folder inside the Lost tree, not the Lost node
        // itself.
        browser->MenuFindLostDataClick();
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
        QVERIFY(captions(browser->listModel()).contains("cluster 6.JPG"));
    }

    void cancelEndsTheSearchAndKeepsWhatItFound() {
        SteppingClock clock;
        // The stepping clock is on the engine only while the browser is built and is cleared at
        // once, so later browsers built on the shared engine do not get it.
        tarvik::test::Engine().Clock = &clock;
        auto browser = openBrowser();
        tarvik::test::Engine().Clock = nullptr;
        auto* drive = dynamic_cast<TFATdrive*>(browser->CurrentDrive);
        QVERIFY(drive);
        QtLostData lostData(browser.get(), browser->Options, &browser->Engine);
        const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &lostData);
        // The whole search first, for what it finds.
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        browser->MenuFindLostDataClick();
        // The uncancelled report is the baseline that shows the cancelled run stopped early.
        const LostSearchReport whole = drive->LastLostSearch;
        QVERIFY(!whole.Cancelled);
        QVERIFY(whole.Folders + whole.Files >= 3);

        // Cancel once a lost item is there and the time left is shown, while the browser is
        // disabled.
        TStatusDialog& progress = browser->progressDialog();
        bool browserDisabled = false;
        QString timeLeft;
        // An interval of 0 fires on each turn of the event loop, including the turns the running
        // search pumps. The timer acts only once the progress is up, a lost item exists and the
        // time-left label has text, and it stops itself so Cancel is clicked once.
        auto* poll = new QTimer(browser.get());
        connect(poll, &QTimer::timeout, browser.get(), [&, poll] {
            if (!progress.isVisible() || drive->LostFolder->Children->empty() || progress.Label5->text().isEmpty())
                return;
            poll->stop();
            browserDisabled = !browser->centralWidget()->isEnabled();
            timeLeft = progress.Label5->text();
            test::clickThroughWindow(progress.CancelBtn);
        });
        poll->start(0);
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        browser->MenuFindLostDataClick();
        // A stopped timer shows the condition was met and Cancel was really clicked.
        QVERIFY(!poll->isActive());
        QVERIFY(browserDisabled);
        QVERIFY2(timeLeft.startsWith("Time left: "), qPrintable(timeLeft));
        const LostSearchReport cancelled = drive->LastLostSearch;
        QVERIFY(cancelled.Cancelled);
        QVERIFY(cancelled.Folders + cancelled.Files >= 1);
        // Fewer finds than the whole search proves the search ended at Cancel rather than running
        // on.
        QVERIFY(cancelled.Folders + cancelled.Files < whole.Folders + whole.Files);
        QVERIFY(!progress.isVisible());
        QVERIFY(browser->centralWidget()->isEnabled());
        // The Lost folder lists what was found before Cancel.
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
        // The list holds exactly the folders and files the cancelled report counts.
        QCOMPARE(browser->listModel().Count(), std::size_t(cancelled.Folders + cancelled.Files));
    }

    void lostFoldersShowTheirDeletedItemsWhenAsked() {
        auto browser = openBrowser();
        QtLostData lostData(browser.get(), browser->Options, &browser->Engine);
        const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &lostData);
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        browser->MenuFindLostDataClick();
        QVERIFY(browser->MenuLostDeleted->isEnabled());
        QVERIFY(!browser->MenuLostDeleted->isChecked());
        // DOCS held GONE.TXT, deleted before the format: shown only with the menu item ticked,
        // in place of the live files, as the Deleted branch shows the root.
        const auto docsRows = [&] {
            // Walks the lost folders until one lists README.TXT (its live view) or OLD (its
            // deleted view). It returns an empty list when none does.
            for (int i = 0; i < browser->LostNode->childCount(); ++i) {
                test::selectNode(*browser, browser->LostNode->child(i));
                const QStringList rows = captions(browser->listModel());
                if (rows.contains("README.TXT") || rows.contains("OLD")) return rows;
            }
            return QStringList();
        };
        // The first character is left open, because a deleted FAT entry does not keep its name's
        // first byte.
        const auto gone = [](const QStringList& rows) { return rows.filter(QRegularExpression("^.ONE\\.TXT$")); };
        QStringList rows = docsRows();
        QVERIFY2(rows.contains("README.TXT") && gone(rows).isEmpty(), qPrintable(rows.join(",")));
        // Each trigger flips the menu item's check, so the second trigger below turns deleted mode
        // off again.
        browser->MenuLostDeleted->trigger();
        // The Lost folder is shown again, its lost folders read anew.
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
        QVERIFY(browser->listModel().DeletedMode());
        rows = docsRows();
        QVERIFY2(gone(rows).size() == 1 && !rows.contains("README.TXT") && rows.contains("OLD"), qPrintable(rows.join(",")));
        QVERIFY(browser->listModel().DeletedMode());  // saving reads them as deleted files
        browser->MenuLostDeleted->trigger();
        rows = docsRows();
        QVERIFY2(rows.contains("README.TXT") && gone(rows).isEmpty(), qPrintable(rows.join(",")));
        QVERIFY(!browser->listModel().DeletedMode());
    }

    void theOptionsSizeEstimateReachesTheSearch() {
        auto browser = openBrowser();
        // Set before QtLostData is built on these options, so the search gets the size estimate
        // switched on.
        browser->Options.LostEstimateSizes = true;
        QtLostData lostData(browser.get(), browser->Options, &browser->Engine);
        const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &lostData);
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        browser->MenuFindLostDataClick();
        auto* drive = dynamic_cast<TFATdrive*>(browser->CurrentDrive);
        QVERIFY(drive);
        QVERIFY(drive->LastLostSearch.SizesEstimated >= 5);
        // The true size comes from the file tree kept beside the image, which the volume was
        // filled from.
        const auto size = std::filesystem::file_size(image.string() + ".tree/root/PHOTO.JPG");
        bool found = false;
        for (const auto& item : *drive->LostFolder->Children)
            if (auto* f = dynamic_cast<TFATFile*>(item.get()); f && f->Name == "cluster 6.JPG") found = f->Size == size;
        QVERIFY(found);
    }

    void welcomeTaskSearchesIntoTheLostFolder() {
        // Built by hand rather than through openBrowserOn, so the drive is chosen through the
        // welcome dialog's path.
        auto browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        browser->show();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        QtLostData lostData(browser.get(), browser->Options, &browser->Engine);
        const ScopedPort<LostDataDialog> installed(tarvik::test::Engine().LostData, &lostData);
        TWelcomeDialog welcome(*browser);
        test::answerDriveDialog(*browser, "QUICK16");
        whenShown(lostData.dialog(), [&] { QTest::mouseClick(lostData.dialog().ButtonOK, Qt::LeftButton); });
        // Both clicks are queued before ShowWelcome: first the welcome's Find lost data button,
        // then OK in the lost-data dialog that it opens.
        whenShown(welcome, [&] { QTest::mouseClick(welcome.ButtonFindLostData, Qt::LeftButton); });
        QVERIFY(welcome.ShowWelcome());
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), static_cast<QTreeWidgetItem*>(browser->LostNode));
        QVERIFY(captions(browser->listModel()).contains("cluster 7.PNG"));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs the private slots in order,
// initTestCase first.
QTEST_MAIN(FatLostDataTest)
#include "fat_lost_data_test.moc"
