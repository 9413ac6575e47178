// The NTFS window on real images: which volumes it lists, the facts it shows, its controls,
// messages, sorting and selection, the about dialog.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "platform/DriveMap.h"
#include "ui/TAboutDialog.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tarvik;
using namespace tarvik::ui;

namespace {

// Builds a found-file row from the three texts these tests read back; every other FoundRow field
// keeps its default.
FoundRow row(const char* caption, const char* name, const char* size) {
    FoundRow r;
    r.caption = caption;
    r.name = name;
    r.size = size;
    return r;
}

}  // namespace

// Each slot builds its own TMainForm over its own DriveMap, so the volumes one test attaches never
// reach another. Only the config folder, the loaded settings and the opened list are shared across
// slots.
class NtfsWindowTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    // Set once in initTestCase. If either image is empty, the whole test case is skipped.
    std::filesystem::path ntfsImage, fatImage;
    // Targets handed to the shell-open handler, in call order, recorded here instead of being
    // launched.
    std::vector<std::string> opened;

private slots:
    void initTestCase() {
        // The config folder is redirected before LoadSettings runs, so settings read and written
        // by these tests stay in the temporary directory.
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        SetShellOpenHandler([this](const std::string& target) { opened.push_back(target); });
        LoadSettings(platform::systemRegistry());
        std::string why;
        // fixtureImage gives an empty path, with a reason in why, when it cannot provide the
        // image.
        ntfsImage = test::fixtureImage("ntfs-empty-labelled", &why);
        fatImage = test::fixtureImage("fat16-plain", &why);
        // A QSKIP in initTestCase skips every test of the class.
        if (ntfsImage.empty() || fatImage.empty()) QSKIP(why.c_str());
    }

    void listsOnlyNtfsVolumesWithTheirFacts() {
        platform::DriveMap map;
        std::string error;
        // Attach order decides the drive letters: the NTFS image attached first becomes C:.
        QVERIFY(map.attachImage(ntfsImage.string(), &error));
        QVERIFY(map.attachImage(fatImage.string(), &error));  // D:, after the NTFS one
        test::RecordingDialogs dialogs;
        TMainForm form(tarvik::test::Engine(), map, &dialogs);
        // Only the NTFS volume is listed. The FAT volume is attached but left out of the list.
        QCOMPARE(form.DriveList->count(), 1);
        QCOMPARE(form.DriveList->item(0)->data(Qt::UserRole).toString(), QString("C:"));
        QVERIFY(form.DriveList->item(0)->text().contains("ntfs-empty-labelled.img"));
        // No row is selected, yet the facts below already belong to the first listed volume.
        QCOMPARE(form.DriveList->selectedItems().size(), 0);
        QCOMPARE(form.DriveName->text(), QString("File name: Tarvik Łódź"));
        // The length bound below counts the four characters of "SN: " plus 8 to 16 digits.
        QVERIFY(form.DriveSerial->text().startsWith("SN: "));
        // mkntfs writes a random 64-bit serial, shown with at least 8 digits: a leading 0 is dropped.
        QVERIFY(form.DriveSerial->text().size() >= 4 + 8 && form.DriveSerial->text().size() <= 4 + 16);
        QCOMPARE(form.windowTitle(), QString::fromStdString(MainCaption()));
        QCOMPARE(form.width(), 888);
        QCOMPARE(form.height(), 585);
        QCOMPARE(form.ProbeFileSystem("D:"), QString("mkfs"));  // the FAT volume: mkfs.fat writes its name there
        QCOMPARE(form.ProbeFileSystem("Q:"), QString());         // no such drive
    }

    // The NTFS partition of a GPT disk is listed, from the raw disk and from its EWF image.
    void listsTheNtfsPartitionOfAGptDiskAndOfItsEwfImage() {
        std::string why;
        const auto disk = test::fixtureImage("ewf-gpt-disk", &why);
        if (disk.empty()) QSKIP(why.c_str());
        // The EWF set lies in its own folder next to the raw image, and the E01 file is the one
        // attached.
        const auto e01 = disk.parent_path() / "ewf-gpt-disk.sets" / "segmented.E01";
        platform::DriveMap map;
        std::string error;
        QVERIFY2(map.attachImage(disk.string(), &error), error.c_str());
        QVERIFY2(map.attachImage(e01.string(), &error), error.c_str());
        test::RecordingDialogs dialogs;
        TMainForm form(tarvik::test::Engine(), map, &dialogs);
        // There is one entry per attached source, in attach order. Both show the same partition,
        // whose label heads the facts.
        QCOMPARE(form.DriveList->count(), 2);
        QVERIFY(form.DriveList->item(0)->text().contains("ewf-gpt-disk.img"));
        QVERIFY(form.DriveList->item(1)->text().contains("segmented.E01"));
        QCOMPARE(form.DriveName->text(), QString("File name: GPT NTFS"));
    }

    // A volume that the lost-drive search mapped (its partition entry and boot sector gone).
    void listsAVolumeTheSearchFound() {
        std::string why;
        const auto disk = test::fixtureImage("disk-lost-ntfs-boot-sector", &why);
        if (disk.empty()) QSKIP(why.c_str());
        platform::DriveMap map;
        std::string error;
        QVERIFY2(map.attachImage(disk.string(), &error), error.c_str());
        test::RecordingDialogs dialogs;
        TMainForm form(tarvik::test::Engine(), map, &dialogs);
        // With its partition entry and boot sector gone, the image alone yields no listed volume.
        QCOMPARE(form.DriveList->count(), 0);
        platform::MappedVolume found;
        found.path = disk.string();
        found.image = true;
        // Offset and length are in bytes. Sector 2048 times 512 is 1048576, and 32768 sectors of
        // 512 bytes are 16777216.
        found.offset = 2048 * 512;
        found.length = 32768 * 512;
        found.lost = true;
        map.addVolume(found);
        // The list is rebuilt by hand after addVolume, so it reflects the volume just added to the
        // map.
        form.BuildVolumeList();
        QCOMPARE(form.DriveList->count(), 1);
        QVERIFY(form.DriveList->item(0)->text().endsWith("disk-lost-ntfs-boot-sector.img (lost)"));
        QCOMPARE(form.DriveName->text(), QString("File name: Lost NTFS"));
    }

    void designTimeTexts() {
        platform::DriveMap empty;
        // No dialogs object is passed here, because this test only reads texts and triggers no
        // message.
        TMainForm form(tarvik::test::Engine(), empty);
        // Texts are compared verbatim, including the missing space after each colon and the
        // leading spaces of the radio and check boxes. The first test shows "File name: " with a
        // space once a volume fills it.
        const std::pair<QString, QString> texts[] = {
            {form.btnHome->text(), "Home"},
            {form.btnHelp->text(), "Help"},
            {form.btnAbout->text(), "About"},
            {form.Label1->text(), "NTFS logical drive list"},
            {form.btnScan->text(), "Start scan..."},
            {form.btnFAT->text(), "FAT/FAT32"},
            {form.Drive_Title->text(), "Drive info"},
            {form.DriveName->text(), "File name:Unknown"},
            {form.DriveSerial->text(), "SN:Unknown"},
            {form.DriveSize->text(), "Size:Unknown"},
            {form.DriveMFTLocation->text(), "MFT place:Unknown"},
            {form.DriveMFTSize->text(), "MFT Size:Unknown"},
            {form.DriveMFTRecordsCount->text(), "Total:0"},
            {form.DeleteFileCount->text(), "Deleted:0"},
            {form.Label2->text(), "Save path:"},
            {form.rb1->text(), "    Overwrite"},
            {form.rb2->text(), "    As File_xxx"},
            {form.CheckBox1->text(), "    Select all deleted files"},
            {form.btnRecover->text(), "Recovery"},
        };
        for (const auto& [actual, expected] : texts) QCOMPARE(actual, expected);
        QVERIFY(form.rb1->isChecked());
        QVERIFY(form.edPath->isReadOnly());
        // With no folder chosen, both the path box and the folder list start at the process's
        // current directory.
        QCOMPARE(form.edPath->text(), QDir::currentPath());
        auto* folders = qobject_cast<QFileSystemModel*>(form.DLB->model());
        QCOMPARE(folders->filePath(form.DLB->currentIndex()), QDir::currentPath());
        const char* columns[] = {"MFT/Folders", "File name", "Type", "Size", "Date created", "Date modified"};
        const int widths[] = {100, 200, 100, 100, 160, 160};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(form.foundFiles().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString(columns[c]));
            QCOMPARE(form.ListView1->columnWidth(c), widths[c]);
        }
        // On a fresh form nothing is scanning or recovering, and no stop has been requested.
        QVERIFY(!form.Scanning && !form.StopScan && !form.Recovering && !form.StopRecovery);
    }

    void messagesWithoutADriveOrACheckedFile() {
        platform::DriveMap empty;
        test::RecordingDialogs dialogs;
        TMainForm form(tarvik::test::Engine(), empty, &dialogs);
        // The list is empty, so Scan has no drive and shows the first message.
        QCOMPARE(form.DriveList->count(), 0);
        QTest::mouseClick(form.btnScan, Qt::LeftButton);
        // The appended row is unchecked, so Recovery has nothing to save and shows the second
        // message. The vector keeps the order of the clicks.
        form.foundFiles().append({row("0x400", "a.txt", "1")});
        QTest::mouseClick(form.btnRecover, Qt::LeftButton);
        QCOMPARE(dialogs.messages, (std::vector<std::string>{"Select a logical drive!", "Select a file to rescovery!"}));
    }

    void sortingIsTextualAndAscendingOnly() {
        platform::DriveMap empty;
        TMainForm form(tarvik::test::Engine(), empty);
        auto& model = form.foundFiles();
        // The sizes are chosen so that text order and numeric order differ.
        model.append({row("0x10", "b.TXT", "200"), row("0x20", "A.txt", "1000"), row("0x30", "c.txt", "30")});
        // Column 3 is Size. Clicking it records SortColumn and reorders the model at once.
        form.ListView1ColumnClick(3);
        QCOMPARE(form.SortColumn, 3);
        QCOMPARE(model.row(0).size, QString("1000"));  // as text: 1000 < 200 < 30
        QCOMPARE(model.row(2).size, QString("30"));
        form.ListView1ColumnClick(1);
        // Clicking the same column again keeps the ascending order; the test expects no descending
        // toggle.
        form.ListView1ColumnClick(1);  // a second click sorts ascending again
        QCOMPARE(model.row(0).name, QString("A.txt"));
        QCOMPARE(model.row(1).name, QString("b.TXT"));
    }

    // The box and the check marks agree: items a new scan adds while it is ticked arrive
    // checked, and unchecking one item unticks it.
    void selectAllHoldsForTheItemsOfANewScan() {
        platform::DriveMap empty;
        TMainForm form(tarvik::test::Engine(), empty);
        auto& model = form.foundFiles();
        model.append({row("0x10", "a", "1"), row("0x20", "b", "2")});
        QCOMPARE(model.checkedCount(), 0);
        // Ticking the box checks every row already present: 2.
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        QCOMPARE(model.checkedCount(), 2);
        model.clear();
        model.append({row("0x30", "c", "3")});
        // Two appends after clear add 1 and 2 rows. All three arrive checked while the box stays
        // ticked: 3.
        model.append({row("0x40", "d", "4"), row("0x50", "e", "5")});
        QVERIFY(form.CheckBox1->isChecked());
        QCOMPARE(model.checkedCount(), 3);
        // Row 1 is now "d". Unchecking it through the model unticks the box but leaves "c" and "e"
        // checked.
        model.setData(model.index(1, FoundFilesModel::colPosition), Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!form.CheckBox1->isChecked());
        QCOMPARE(model.checkedCount(), 2);  // the others stay as they are
        // With the box unticked, "f" arrives unchecked, so the count stays 2.
        model.append({row("0x60", "f", "6")});
        QCOMPARE(model.checkedCount(), 2);
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        // Ticking again checks all four rows: c, d, e and f.
        QCOMPARE(model.checkedCount(), 4);
    }

    void fatButtonDoesNothingWhileScanning() {
        platform::DriveMap empty;
        TMainForm form(tarvik::test::Engine(), empty);
        int shown = 0;
        // The callback replaces the FAT browser, so the test counts calls instead of opening a
        // window.
        form.setFatBrowser([&] { ++shown; });
        // Scanning is set directly. A click while it is true must not reach the callback.
        form.Scanning = true;
        QTest::mouseClick(form.btnFAT, Qt::LeftButton);
        form.Scanning = false;
        QCOMPARE(shown, 0);
        QTest::mouseClick(form.btnFAT, Qt::LeftButton);
        QCOMPARE(shown, 1);
    }

    void homeAndHelpOpenTheirPages() {
        platform::DriveMap empty;
        TMainForm form(tarvik::test::Engine(), empty);
        // opened is shared by the class, so it is cleared before this test's two clicks.
        opened.clear();
        QTest::mouseClick(form.btnHome, Qt::LeftButton);
        QTest::mouseClick(form.btnHelp, Qt::LeftButton);
        // The pages must open in click order: home first, then help.
        QCOMPARE(opened, (std::vector<std::string>{Settings().HomePageURL, Settings().HelpURL}));
        QVERIFY(QString::fromStdString(Settings().HelpURL).endsWith("manual/index.html"));
    }

    void saveFolderFollowsTheFolderList() {
        platform::DriveMap empty;
        TMainForm form(tarvik::test::Engine(), empty);
        // A real temporary folder is used so the file-system model can index it.
        test::TempDir target;
        const QString folder = QString::fromStdString(target.path().string());
        auto* model = qobject_cast<QFileSystemModel*>(form.DLB->model());
        QVERIFY(model);
        // Changing the folder list's current index is the only step. It must update both the path
        // box and savePath.
        form.DLB->setCurrentIndex(model->index(folder));
        QCOMPARE(form.edPath->text(), folder);
        QCOMPARE(form.savePath(), folder);
    }

    void aboutDialogShowsVersionAndCopiesALine() {
        TAboutDialog about;
        QCOMPARE(about.windowTitle(), QString("About..."));
        // The queued check runs inside exec's modal loop once the dialog is up. A Space key then
        // closes it with Accepted.
        QTimer::singleShot(0, &about, [&] {
            QCOMPARE(about.Label1->text(), QString::fromStdString(MainCaption()));
            QTest::keyClick(&about, Qt::Key_Space);  // any key closes it
        });
        QCOMPARE(about.exec(), int(QDialog::Accepted));

        // The second notice line is the one whose context menu is tested.
        QLabel* line = about.noticeLines.at(1);
        // The copy and close are queued before sendEvent, because they have to run while the
        // context menu is open, inside the loop it runs.
        QTimer::singleShot(0, &about, [&] {
            about.contextMenu->actions().first()->trigger();
            about.contextMenu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), line->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(line, &event);
        // Copy puts exactly the clicked line's text on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), line->text());
        QCOMPARE(about.contextMenu->actions().first()->text(), QString("Copy link"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need.
QTEST_MAIN(NtfsWindowTest)
#include "ntfs_window_test.moc"
