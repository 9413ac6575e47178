// The browser on an exFAT volume (tests/fixtures/exfat-deleted.sh), through the same item
// model as on FAT: the drive dialog lists it by its label, the tree has its four top nodes,
// Root lists the live items and Deleted the deleted files with the folders above them.
#include "BrowserTestSupport.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "exfat/ExfatDrive.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QApplication>
#include <QTest>

using namespace tarvik;

class ExfatBrowserTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;

private slots:
    void initTestCase() {
        const auto start = test::startWithFixture(config, dialogs, "exfat-deleted");
        if (start.skip) QSKIP(start.why.c_str());
        QVERIFY2(start.ok, start.why.c_str());
    }

    void opensTheVolumeWithItsTrees() {
        auto browser = test::openBrowserOn("CARD 64");
        QVERIFY(browser->CurrentDrive);
        QVERIFY(dynamic_cast<TExfatDrive*>(browser->CurrentDrive));
        QCOMPARE(browser->Mode, 2);
        QVERIFY(browser->RootNode && browser->DeletedNode && browser->LostNode && browser->SearchedNode);

        QVERIFY(test::selectNode(*browser, browser->RootNode));
        const QStringList live = test::captions(browser->listModel());
        for (const char* name : {"DCIM", "readme.txt", "interleaved-a.bin", "spacer.bin",
                                 "A long file name with spaces and more than fifteen letters.dat"})
            QVERIFY2(live.contains(name), name);
        QVERIFY(!live.contains("gone-whole.bin"));
        // Folders first, as on FAT.
        QCOMPARE(live.front(), QString("DCIM"));

        QVERIFY(test::selectNode(*browser, browser->DeletedNode));
        const QStringList gone = test::captions(browser->listModel());
        QVERIFY(gone.contains("gone-whole.bin"));
        QVERIFY(gone.contains("gone-fragmented.bin"));
        QVERIFY(gone.contains("DCIM"));  // the way to the deleted file below it
        QVERIFY(!gone.contains("readme.txt"));
        QVERIFY(dialogs.messages.empty());
    }
};

QTEST_MAIN(ExfatBrowserTest)
#include "exfat_browser_test.moc"
