// The sector range dialog (its captions, sliders, size label and answers), the limits that
// both range dialogs hold a typed range to, and the drive
// dialog's "Find logical drives..." on a disk made by sfdisk and mtools whose FAT32 partition
// entry was zeroed: the search finds the volume, the logical list shows it, and it opens; its
// backup boot sector is named as such, not listed as a second drive; Cancel in its progress
// dialog, over the modal drive dialog, ends it.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "devices/Device.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TClusterDialog.h"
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

using tarvik::test::SteppingClock;

class FatSectorDialogTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;
    std::filesystem::path lostPartitionImage;

    // The disk whose second partition entry is gone, attached once; empty with why when it
    // cannot be made here.
    std::filesystem::path attachLostPartitionDisk(std::string& why) {
        if (!lostPartitionImage.empty()) return lostPartitionImage;
        const auto image = test::fixtureImage("disk-lost-fat32-partition", &why);
        if (image.empty() || !DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &why)) return {};
        lostPartitionImage = image;
        return image;
    }

    // The physical row of that disk in the drive dialog, -1 when it is not listed.
    static int diskRow(TMainForm_FAT& browser, const std::filesystem::path& image) {
        TDriveDlg& dialog = browser.driveDialog();
        for (int i = 0; i < dialog.ListView2->count(); ++i) {
            TDevice* device = browser.Devices.Items(dialog.ListView2->item(i)->data(Qt::UserRole).toInt());
            if (device->TotalSectors == 98304 && device->LinuxSource().find(image.filename().string()) != std::string::npos)
                return i;
        }
        return -1;
    }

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
        tarvik::test::Engine().Dialogs = &dialogs;
    }

    void captionsSizesAndSliders() {
        TSectorDialog dialog;
        dialog.Engine = &tarvik::test::Engine();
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
        dialog.Engine = &tarvik::test::Engine();
        dialog.TotalSectors = 200000;
        dialog.StartSector = 0;
        dialog.EndSector = 100000;
        // A field with no number keeps the caller's value.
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

    void okRefusesARangeOutsideTheLimitsOrBackwards() {
        TSectorDialog sectors;
        sectors.Engine = &tarvik::test::Engine();
        sectors.TotalSectors = 1000;  // sectors 0 to 999
        sectors.BytesPerSector = 512;
        TClusterDialog clusters;
        clusters.Engine = &tarvik::test::Engine();
        clusters.MaxCluster = 32696;  // clusters 2 to 32697
        clusters.BytesPerCluster = 4096;
        struct Case {
            TRangeDialog* dialog;
            QLineEdit *startEdit, *endEdit;
            const char *start, *end;
            bool accepted;
        } cases[] = {
            {&sectors, sectors.EditStartSec, sectors.EditEndSec, "0", "999", true},
            {&sectors, sectors.EditStartSec, sectors.EditEndSec, "0", "1000", false},
            {&sectors, sectors.EditStartSec, sectors.EditEndSec, "500", "499", false},
            {&sectors, sectors.EditStartSec, sectors.EditEndSec, "12x", "999", true},  // no number: the caller's 0
            {&clusters, clusters.EditStartClus, clusters.EditEndClus, "2", "32697", true},
            {&clusters, clusters.EditStartClus, clusters.EditEndClus, "1", "32697", false},
            {&clusters, clusters.EditStartClus, clusters.EditEndClus, "2", "32698", false},
            {&clusters, clusters.EditStartClus, clusters.EditEndClus, "99999", "32696", false},
        };
        for (const Case& c : cases) {
            const QString what = QString("%1 %2..%3").arg(c.dialog->windowTitle(), c.start, c.end);
            sectors.StartSector = 0;
            sectors.EndSector = 999;
            clusters.StartCluster = 2;
            clusters.EndCluster = 32697;
            dialogs.messages.clear();
            bool stayedOpen = false;
            QString size;
            QTimer::singleShot(0, c.dialog, [&] {
                c.startEdit->setText(c.start);
                c.endEdit->setText(c.end);
                c.dialog->ButtonApply->click();
                size = c.dialog->LabelSize->text();
                c.dialog->ButtonOK->click();
                stayedOpen = c.dialog->isVisible();
                if (stayedOpen) c.dialog->ButtonCancel->click();
            });
            const bool accepted = c.dialog == &sectors ? sectors.Execute() : clusters.Execute();
            QVERIFY2(accepted == c.accepted && stayedOpen == !c.accepted, qPrintable(what));
            QVERIFY2(!size.startsWith('-'), qPrintable(what + ": " + size));
            if (c.accepted) {
                QVERIFY2(dialogs.messages.empty(), qPrintable(what));
                continue;
            }
            QCOMPARE(dialogs.messages.size(), std::size_t(1));
            const std::string expected = c.dialog == &sectors
                ? "The start sector and the end sector must lie between 0 and 999, and the start must not come after the end."
                : "The start cluster and the end cluster must lie between 2 and 32697, and the start must not come after the end.";
            QCOMPARE(dialogs.messages[0], expected);
        }
        // Refused, then cancelled: the fields keep what the caller wrote.
        QCOMPARE(clusters.StartCluster, 2u);
        QCOMPARE(clusters.EndCluster, 32697u);
        QCOMPARE(SectorRangeSizeText(500, 499, 512), QString("0.00 MB"));
    }

    void driveDialogFindsALostPartition() {
        std::string why;
        const auto image = attachLostPartitionDisk(why);
        if (image.empty()) QSKIP(why.c_str());
        TMainForm_FAT browser(tarvik::test::Engine());
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        dialog.FormActivate();
        QVERIFY(!dialog.ButtonFind->isEnabled());
        dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhysicalDrv);
        const int row = diskRow(browser, image);
        QVERIFY(row >= 0);
        TDevice* disk = browser.Devices.Items(dialog.ListView2->item(row)->data(Qt::UserRole).toInt());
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

    // A disk whose NTFS partition lost its entry and its boot sector: the search gives the
    // volume a drive letter, for the NTFS window, and says so.
    void driveDialogGivesALostNtfsVolumeALetter() {
        std::string why;
        const auto image = test::fixtureImage("disk-lost-ntfs-boot-sector", &why);
        if (image.empty()) QSKIP(why.c_str());
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &why), why.c_str());
        TMainForm_FAT browser(tarvik::test::Engine());
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        dialog.FormActivate();
        dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhysicalDrv);
        int row = -1;
        for (int i = 0; i < dialog.ListView2->count(); ++i) {
            TDevice* device = browser.Devices.Items(dialog.ListView2->item(i)->data(Qt::UserRole).toInt());
            if (device->LinuxSource().find(image.filename().string()) != std::string::npos) row = i;
        }
        QVERIFY(row >= 0);
        dialog.ListView2->setCurrentRow(row);
        const int before = browser.Drives.Count();
        whenShown(*dialog.SectorDialog, [] {}, dialog.SectorDialog->ButtonOK);
        dialog.ButtonFindClick();
        QCOMPARE(browser.Drives.Count(), before);  // no FAT drive of it
        QVERIFY(!dialogs.messages.empty());
        const std::string& text = dialogs.messages.back();
        QVERIFY2(text.rfind("NTFS volumes found: ", 0) == 0 && text.find(": (listed in the NTFS window)") != std::string::npos,
                 text.c_str());
        const char letter = text[std::string("NTFS volumes found: ").size()];
        const auto volume = DisksOf(tarvik::test::Engine()).Map().volume(letter);
        QVERIFY(volume && volume->lost);
        QCOMPARE(volume->offset, std::uint64_t(2048) * 512);
    }

    void cancelEndsTheLostDriveSearchOverTheModalDriveDialog() {
        std::string why;
        const auto image = attachLostPartitionDisk(why);
        if (image.empty()) QSKIP(why.c_str());
        SteppingClock clock;
        tarvik::test::Engine().Clock = &clock;
        TMainForm_FAT browser(tarvik::test::Engine());
        tarvik::test::Engine().Clock = nullptr;
        browser.show();
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        TStatusDialog& progress = browser.progressDialog();
        const int before = browser.Drives.Count();
        QString sectorAtCancel;
        // Cancel at the first refresh of the progress, which the search shows over the drive
        // dialog that runs modally.
        auto* poll = new QTimer(&browser);
        connect(poll, &QTimer::timeout, &browser, [&, poll] {
            if (!progress.isVisible()) return;
            poll->stop();
            sectorAtCancel = progress.Label1->text();
            test::clickThroughWindow(progress.CancelBtn);
        });
        bool searched = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.PageControl1->setCurrentWidget(dialog.TabSheetPhysicalDrv);
            const int row = diskRow(browser, image);
            if (row >= 0 && QApplication::activeModalWidget() == &dialog) {
                dialog.ListView2->setCurrentRow(row);
                whenShown(*dialog.SectorDialog, [] {}, dialog.SectorDialog->ButtonOK);
                poll->start(0);
                QTest::mouseClick(dialog.ButtonFind, Qt::LeftButton);
                searched = true;
            }
            dialog.reject();
        });
        QVERIFY(!dialog.Execute());
        QVERIFY(searched);
        QVERIFY(!poll->isActive());
        QVERIFY2(sectorAtCancel.startsWith("Physical sector 0 of "), qPrintable(sectorAtCancel));
        QVERIFY(!progress.isVisible());
        // The search ended at the sector where Cancel was noticed, long before the lost
        // partition at sector 18432.
        for (int i = before; i < browser.Drives.Count(); ++i) QVERIFY(browser.Drives.Items(i)->StartSector != 18432);
    }
};

QTEST_MAIN(FatSectorDialogTest)
#include "fat_sector_dialog_test.moc"
