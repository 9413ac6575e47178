// The FAT browser's dialogs on a real FAT16 image (mkfs.fat and mtools): the drive dialog's
// lists, buttons and FAT choice, the preview of a drive, the options dialog's controls and the
// FAT selection; the rows name their images, a disk image's partition is listed once, and a
// volume whose boot sector is gone gets one notice per scan.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "BrowserTestSupport.h"

#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TOptionsDialog.h"
#include "ui/fat/TPreviewDrvDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

using namespace tarvik;
using namespace tarvik::ui;

namespace {

// The drive dialog's logical row whose text begins with label, -1 when none.
int rowOf(TDriveDlg& dialog, const QString& label) {
    // Rows are checked from the top and the first match wins, so a label that is a prefix of a
    // later row's label returns the earlier row.
    for (int i = 0; i < dialog.ListView1->count(); ++i)
        if (dialog.ListView1->item(i)->text().startsWith(label)) return i;
    return -1;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase; each slot
// builds its own browser form on the shared test engine.
class FatDialogsTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    // Collects the text of each message the code under test shows, so a test can clear it and then
    // count the notices one action produced.
    test::RecordingDialogs dialogs;

private slots:
    void initTestCase() {
        // A skip in initTestCase skips every test in the class; a failure stops the run and
        // reports why.
        const auto start = test::startWithFixture(config, dialogs, "fat16-browser");
        if (start.skip) QSKIP(start.why.c_str());
        QVERIFY2(start.ok, start.why.c_str());
    }

    void driveDialogListsTheImageAndKeepsTheFatChoice() {
        TMainForm_FAT browser(tarvik::test::Engine());
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        // FormActivate fills both lists from the browser's drives, so it runs before any row is
        // read and again whenever the dialog should reflect the drive's current state.
        dialog.FormActivate();
        const int row = rowOf(dialog, "BROWSER");
        QVERIFY(row >= 0);
        // "   on " separates a volume's label from the device that holds it.
        QVERIFY(dialog.ListView1->item(row)->text().contains("   on "));
        // Nothing is selected yet, so OK and the FAT choice stay off until a row is chosen.
        QVERIFY(!dialog.ButtonOK->isEnabled());
        QVERIFY(!dialog.ComboBoxFAT->isEnabled());
        dialog.ListView1->setCurrentRow(row);
        QVERIFY(dialog.ButtonOK->isEnabled());
        QVERIFY(dialog.ButtonPreview->isEnabled());
        QCOMPARE(dialog.ComboBoxFAT->count(), 3);  // "no", "1", "2": mkfs.fat writes two FATs
        QCOMPARE(dialog.ComboBoxFAT->itemText(0), QString("no"));
        QVERIFY(!dialog.ComboBoxFAT->isEditable());
        // The choice goes to the drive at once and stays there when the dialog is cancelled.
        dialog.ComboBoxFAT->setCurrentIndex(2);
        // The test relies on the dialog's logical rows being in the same order as browser.Drives,
        // so the row index picks the same drive.
        auto* drive = dynamic_cast<TFATdrive*>(browser.Drives.Items(row));
        QVERIFY(drive);
        // Index 2 maps to Copy(2): index 0 is "no" and index n is FAT copy n.
        QVERIFY(drive->FatMode == TFatMode::Copy(2));
        // Activating again and reselecting the row shows the combo is refilled from the drive's
        // FatMode, not from the dialog's earlier state.
        dialog.FormActivate();
        dialog.ListView1->setCurrentRow(row);
        QCOMPARE(dialog.ComboBoxFAT->currentIndex(), 2);
        // The physical tab never lists drive letters, and leaves the FAT choice off.
        dialog.PageControl1->setCurrentIndex(1);
        QVERIFY(!dialog.ComboBoxFAT->isEnabled());
        for (int i = 0; i < dialog.ListView2->count(); ++i)
            QVERIFY(!dialog.ListView2->item(i)->text().startsWith("Windows drive"));

        // The preview shows the boot record's facts.
        TPreviewDrvDialog preview;
        preview.Drive = drive;
        // Fill has to succeed before any field is read.
        QVERIFY(preview.Fill());
        QCOMPARE(preview.EditFAT->text(), QString("FAT16"));
        // The label keeps its trailing spaces, padded to eleven characters as the boot record
        // stores it.
        QCOMPARE(preview.EditVolLabel->text(), QString("BROWSER    "));
        QCOMPARE(preview.EditOEM->text(), QString("mkfs.fat"));
        QCOMPARE(preview.EditSecPerClus->text(), QString("4"));
        QStringList names;
        for (int i = 0; i < preview.ListView1->topLevelItemCount(); ++i) names << preview.ListView1->topLevelItem(i)->text(0);
        // The order matches the root directory's entries, not sorted names.
        QCOMPARE(names, (QStringList{"OLD.TXT", "NEW.TXT", "BIG.BIN", "DOCS"}));
        QCOMPARE(preview.ListView1->topLevelItem(0)->text(1), QString("1000"));
        // DOCS is a folder, so its size column is empty.
        QCOMPARE(preview.ListView1->topLevelItem(3)->text(1), QString());
    }

    void optionsDialogReadsItsControls() {
        TOptions options;
        TOptionsDialog dialog(tarvik::test::Engine(), options);
        // The default lost-file size is 1474560 bytes, which is 1440 × 1024.
        QCOMPARE(dialog.EditLostDefaultSize->text(), QString("1474560"));
        QVERIFY(dialog.RadioAnsi->isChecked());
        QCOMPARE(dialog.EditDeletedCharAnsi->maxLength(), 1);
        QCOMPARE(dialog.EditDeletedCharMultibyte->maxLength(), 2);
        // Parsing takes the leading digits ("12ab" gives 12), gives 0 for empty text or text that
        // begins with a non-digit, and clamps anything above 4294967295 to 0xFFFFFFFF.
        const std::pair<QString, std::uint32_t> sizes[] = {{"12ab", 12}, {"", 0}, {"x1", 0}, {"99999999999", 0xFFFFFFFFu}};
        for (const auto& [text, value] : sizes) {
            dialog.EditLostDefaultSize->setText(text);
            // ReadControls writes into the TOptions passed to the constructor, which is why the
            // test reads options directly.
            dialog.ReadControls();
            QCOMPARE(options.LostDefaultSize, value);
        }
        dialog.RadioMultibyte->setChecked(true);
        dialog.CheckCache->setChecked(false);
        QVERIFY(dialog.CheckSearchDeletedFolders->isChecked());
        dialog.CheckSearchDeletedFolders->setChecked(false);
        QFont font("DejaVu Sans", 12);
        // SetSampleFont puts the family name in EditFont, and the next ReadControls stores the
        // point size in FileListFont.
        dialog.SetSampleFont(font);
        dialog.ReadControls();
        QVERIFY(options.DeletedUseMultiByte);
        QVERIFY(!options.EnableCache);
        QVERIFY(!options.SearchDeletedFolders);
        QCOMPARE(options.FileListFont.Size, 12);
        QCOMPARE(dialog.EditFont->text(), QString("DejaVu Sans"));
        // "&Save" asks first; No writes nothing.
        dialogs.messages.clear();
        dialog.ButtonSaveClick();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages[0].starts_with("If you save the options"));
    }

    void fatSelectionNeverGivesAnIndexOutsideTheList() {
        TFATSelectDialog dialog;
        // An empty combo has current index -1, and ComboChoice gives 0 for it.
        QCOMPARE(ComboChoice(*dialog.ComboBoxFAT), std::uint8_t(0));  // empty
        dialog.ComboBoxFAT->addItems({"no FAT (consecutive)", "FAT 1", "FAT 2"});
        dialog.ComboBoxFAT->setCurrentIndex(2);
        QCOMPARE(ComboChoice(*dialog.ComboBoxFAT), std::uint8_t(2));
        // Index -1 again gives 0 rather than wrapping to 255, as a plain cast of -1 to uint8_t
        // would.
        dialog.ComboBoxFAT->setCurrentIndex(-1);
        QCOMPARE(ComboChoice(*dialog.ComboBoxFAT), std::uint8_t(0));
        QVERIFY(!dialog.ComboBoxFAT->isEditable());
    }

    // The FAT partitions of a GPT disk, here from its segmented EWF image, are drives on its
    // physical device, in entry order: the EFI system partition, then the FAT16 one before it.
    void driveDialogListsTheFatPartitionsOfAGptDiskImage() {
        std::string why;
        // An empty path means the fixture is not available, and why holds the reason for the skip.
        const auto disk = test::fixtureImage("ewf-gpt-disk", &why);
        if (disk.empty()) QSKIP(why.c_str());
        const auto e01 = disk.parent_path() / "ewf-gpt-disk.sets" / "segmented.E01";
        std::string error;
        // Attaching adds the image to the engine's disk map, so the next ScanDevices sees it as a
        // device.
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(e01.string(), &error), error.c_str());
        TMainForm_FAT browser(tarvik::test::Engine());
        QVERIFY(browser.ScanDevices());
        TDriveDlg& dialog = browser.driveDialog();
        dialog.FormActivate();
        QStringList gptRows;
        for (int i = 0; i < dialog.ListView1->count(); ++i) {
            const QString text = dialog.ListView1->item(i)->text();
            // Both the prefix and the fixed-disk suffix must match, so only the partitions on the
            // attached disk are counted.
            if (text.startsWith("GPTFAT") && text.contains("   on fixed disk #")) gptRows << text;
        }
        QCOMPARE(gptRows.size(), 2);
        // "GPTFAT16" also begins with "GPTFAT", so these checks on each row's full prefix fix the
        // order.
        QVERIFY(gptRows[0].startsWith("GPTFAT32"));
        QVERIFY(gptRows[1].startsWith("GPTFAT16"));
    }

    void driveRowsNameTheirImagesAndAnUnopenedVolumeGetsOneNoticePerScan() {
        std::string why;
        const auto disk = test::fixtureImage("disk-mbr-fat16", &why);
        if (disk.empty()) QSKIP(why.c_str());
        // The same disk once more, its partition's boot sector zeroed as a failed write leaves it.
        test::TempDir folder;
        const auto damaged = folder / "damaged-disk.img";
        // copy_file throws if the target exists; the fresh TempDir keeps the name free.
        std::filesystem::copy_file(disk, damaged);
        {
            // Opening with in and out writes into the existing file without truncating it, which
            // out alone would do.
            std::fstream out(damaged, std::ios::in | std::ios::out | std::ios::binary);
            // 2048 × 512 = 1048576 bytes, the start of sector 2048, where the notice below says
            // the partition begins.
            out.seekp(2048 * 512);
            const std::string zeros(512, '\0');
            // Leaving the block closes the stream, so the zeros are on disk before the image is
            // attached.
            out.write(zeros.data(), std::streamsize(zeros.size()));
        }
        std::string error;
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(disk.string(), &error), error.c_str());
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(damaged.string(), &error), error.c_str());
        TMainForm_FAT browser(tarvik::test::Engine());
        // Two scans on the same browser show that the notice comes back on every scan and appears
        // exactly once each time.
        for (int scan = 0; scan < 2; ++scan) {
            dialogs.messages.clear();
            QVERIFY(browser.ScanDevices());
            QCOMPARE(dialogs.messages.size(), std::size_t(1));
            const QString notice = QString::fromStdString(dialogs.messages[0]);
            // The notice names the placeholder label, the device, the image file, the start
            // sector, the reason and the menu command to use next.
            QVERIFY2(notice.startsWith("A volume cannot be opened:\n    NONAME (cannot be opened)   on fixed disk #") &&
                         notice.contains(" (damaged-disk.img), at sector 2048: Bad parameters for calculating "
                                         "logical drive information from Boot Sector\n") &&
                         notice.contains("\"Find logical drives...\""),
                     qPrintable(notice));
        }
        TDriveDlg& dialog = browser.driveDialog();
        dialog.FormActivate();
        QStringList rows;
        for (int i = 0; i < dialog.ListView1->count(); ++i) rows << dialog.ListView1->item(i)->text();
        // Matches rows that begin with start and end with the image name in parentheses; escaping
        // keeps '.', '#' and '(' literal.
        const auto named = [&](const QString& start, const QString& image) {
            return rows.filter(QRegularExpression("^" + QRegularExpression::escape(start) + ".*\\(" +
                                                  QRegularExpression::escape(image) + "\\)$"));
        };
        // The volume stays in the list, marked; the partition of the disk image is there once,
        // on the disk.
        QCOMPARE(named("NONAME (cannot be opened)   on fixed disk #", "damaged-disk.img").size(), 1);
        QCOMPARE(named("BROWSER", "fat16-browser.img").size(), 1);
        // The partition is listed once, as a volume on the disk, and not a second time as a drive
        // of its own.
        const QStringList partition = named("DISKPART", "disk-mbr-fat16.img");
        QCOMPARE(partition.size(), 1);
        QVERIFY2(partition[0].contains("   on fixed disk #"), qPrintable(partition[0]));
        QStringList devices;
        for (int i = 0; i < dialog.ListView2->count(); ++i) devices << dialog.ListView2->item(i)->text();
        // The device row must give the disk's size as 24.00 MB and name its image file.
        QCOMPARE(devices.filter(QRegularExpression("^fixed disk #\\d+   \\(24\\.00 MB\\)   disk-mbr-fat16\\.img$")).size(), 1);
    }

    void fatSelectionOffersTheFreeClustersAndGivesTheirMode() {
        TFATSelectDialog dialog;
        // With two FATs the combo holds "no", two copies and "free clusters only", and the entry
        // matching the given mode is selected.
        dialog.FillModes(2, TFatMode::FreeClusters());
        QCOMPARE(dialog.ComboBoxFAT->count(), 4);
        QCOMPARE(dialog.ComboBoxFAT->currentIndex(), 3);
        QCOMPARE(dialog.ComboBoxFAT->currentText(), QString("free clusters only"));
        // Execute runs its own event loop and blocks, so the click is queued to fire once that
        // loop is running.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.Button1, Qt::LeftButton); });
        QVERIFY(dialog.Execute());
        // FatChoice is the combo index, here 3 for the free-clusters entry.
        QCOMPARE(dialog.FatChoice, std::uint8_t(3));
        QVERIFY(dialog.FatMode == TFatMode::FreeClusters());
        dialog.FillModes(2, TFatMode::Copy(2));  // a FAT copy's mode is its own entry
        QCOMPARE(dialog.ComboBoxFAT->currentIndex(), 2);
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs the test slots.
QTEST_MAIN(FatDialogsTest)
#include "fat_dialogs_test.moc"
