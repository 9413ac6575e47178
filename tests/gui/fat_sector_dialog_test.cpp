// The sector range dialog (its captions, sliders, size label and answers) and the drive
// dialog's "Find logical drives..." on a disk made by sfdisk and mtools whose FAT32 partition
// entry was zeroed: the search finds the volume, the logical list shows it, and it opens; its
// backup boot sector is named as such, not listed as a second drive.
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "devices/Device.h"
#include "fat/FatDrive.h"
#include "platform/DriveMap.h"
#include "ports/CurrentDialogs.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TSectorDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tarvik;
using namespace tarvik::ui;

class FatSectorDialogTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;

    // Runs check on the sector dialog once it is up, then closes it with button.
    static void whenShown(TSectorDialog& dialog, std::function<void()> check, QPushButton* button) {
        QTimer::singleShot(0, &dialog, [&dialog, check, button] {
            if (QApplication::activeModalWidget() == &dialog) check();
            button->click();
        });
    }

private slots:
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        LoadSettings(platform::systemRegistry());
        SetUserDialogs(&dialogs);
    }

    void captionsSizesAndSliders() {
        TSectorDialog dialog;
        dialog.TotalSectors = 1000;
        dialog.StartSector = 0;
        dialog.EndSector = 999;
        dialog.BytesPerSector = 512;
        dialog.FormActivate();
        QCOMPARE(dialog.windowTitle(), QString("Select sector range"));
        QCOMPARE(dialog.GroupBox1->title(), QString("Start sector (min. 0)"));
        QCOMPARE(dialog.GroupBox2->title(), QString("End sector (max. 999)"));
        QCOMPARE(dialog.LabelSize->text(), QString("0.49 MB"));
        QCOMPARE(dialog.TrackBarEndSec->value(), 50);
        QCOMPARE(SectorRangeSizeText(0, 2000 * 1024 - 1, 512), QString("0.98 GB"));

        // The sliders write the edits, but the start never passes the end.
        dialog.TrackBarEndSec->setValue(25);
        QCOMPARE(dialog.EditEndSec->text(), QString("500"));  // 25/50 x 999, rounded
        dialog.TrackBarStartSec->setValue(10);
        QCOMPARE(dialog.EditStartSec->text(), QString("200"));
        dialog.TrackBarStartSec->setValue(30);
        QCOMPARE(dialog.EditStartSec->text(), QString("200"));
        dialog.TrackBarEndSec->setValue(5);  // below the start slider: ignored
        QCOMPARE(dialog.EditEndSec->text(), QString("500"));

        // Typed text: Apply updates only the size; text that is no number leaves it.
        dialog.EditStartSec->setText("0");
        dialog.EditEndSec->setText("2047");
        QCOMPARE(dialog.LabelSize->text(), QString("0.15 MB"));  // 200 to 500, from the sliders
        dialog.ButtonApply->click();
        QCOMPARE(dialog.LabelSize->text(), QString("1.00 MB"));
        dialog.EditEndSec->setText("12x");
        dialog.ButtonApply->click();
        QCOMPARE(dialog.LabelSize->text(), QString("1.00 MB"));
    }

    void executeReturnsWhatWasTyped() {
        TSectorDialog dialog;
        dialog.TotalSectors = 200000;
        dialog.StartSector = 0;
        dialog.EndSector = 100000;
        // A start above the end is handed back as typed; a field with no number keeps its value.
        whenShown(dialog, [&] {
            QCOMPARE(dialog.EditEndSec->text(), QString("100000"));
            QCOMPARE(dialog.TrackBarEndSec->value(), 25);
            dialog.EditStartSec->setText("700");
            dialog.EditEndSec->setText("-5");
        }, dialog.ButtonOK);
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.StartSector, 700u);
        QCOMPARE(dialog.EndSector, 100000u);
        whenShown(dialog, [&] { dialog.EditStartSec->setText("9"); }, dialog.ButtonCancel);
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.StartSector, 700u);
    }

    void driveDialogFindsALostPartition() {
        std::string why;
        const auto image = test::fixtureImage("disk-lost-fat32-partition", &why);
        if (image.empty()) QSKIP(why.c_str());
        std::string error;
        QVERIFY2(platform::systemDriveMap().attachImage(image.string(), &error), error.c_str());
        TMainForm_FAT browser;
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        dialog.FormActivate();
        QVERIFY(!dialog.ButtonFind->isEnabled());
        dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhysicalDrv);
        int row = -1;
        TDevice* disk = nullptr;
        for (int i = 0; i < dialog.ListView2->count(); ++i) {
            TDevice* device = browser.Devices.Items(dialog.ListView2->item(i)->data(Qt::UserRole).toInt());
            if (device->TotalSectors == 98304 && device->LinuxSource().find(image.filename().string()) != std::string::npos) {
                row = i;
                disk = device;
            }
        }
        QVERIFY(row >= 0);
        dialog.ListView2->setCurrentRow(row);
        QVERIFY(dialog.ButtonFind->isEnabled());
        QVERIFY(dialog.ButtonFind->toolTip().isEmpty());
        const int before = browser.Drives.Count();
        // The device has 98,304 sectors: the range is proposed up to its last one.
        whenShown(*dialog.SectorDialog, [&] {
            QCOMPARE(dialog.SectorDialog->EditStartSec->text(), QString("0"));
            QCOMPARE(dialog.SectorDialog->EditEndSec->text(), QString("98303"));
            dialog.SectorDialog->EditEndSec->setText("20000");
        }, dialog.SectorDialog->ButtonOK);
        dialog.ButtonFindClick();
        QCOMPARE(dialog.PageControl1->currentWidget(), dialog.TabsheetLogicalDrv);
        int lost = -1;
        for (int i = before; i < browser.Drives.Count(); ++i)
            if (browser.Drives.Items(i)->StartSector == 18432) lost = i;
        QVERIFY(lost >= 0);
        QVERIFY(dialog.ListView1->item(lost)->text().startsWith("LOSTVOL     (lost)   on "));
        // Its backup boot sector at the volume's sector 6 is no second drive: a box names it.
        QCOMPARE(browser.Drives.Count(), before + 1);
        QVERIFY(!dialogs.messages.empty());
        QVERIFY2(dialogs.messages.back().rfind("Sector 18438: backup boot sector of drive " + std::to_string(lost) +
                                                   " (LOSTVOL     (lost)   on ",
                                               0) == 0,
                 dialogs.messages.back().c_str());
        QVERIFY(!disk->CacheActive);

        // It opens like any other drive.
        browser.OpenDrive(lost, 1, true);
        QCOMPARE(browser.CurrentDrive, browser.Drives.Items(lost));
        auto* drive = dynamic_cast<TFATdrive*>(browser.CurrentDrive);
        QVERIFY(drive && drive->Readable());
        QCOMPARE(drive->Layout.FatType, std::uint8_t(fat::ftFat32));
    }
};

QTEST_MAIN(FatSectorDialogTest)
#include "fat_sector_dialog_test.moc"
