// The browser's small dialogs on real FAT images (mkfs.fat, sfdisk and mtools): the drive
// information of a volume image, of a partitioned disk and of its partition's drive letter;
// the item properties' number rule; a deleted file's size and first cluster edited and the
// file saved with them through the directory dialog; the directory dialog's linked folder
// tree, ancestor list and label; a cancelled save that writes nothing.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "devices/Device.h"
#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors.h"
#include "diskio/PhysicalSectors.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/SaveTarget.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TDirSelectDialog.h"
#include "ui/fat/TDriveInfoDialog.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/ports/QtSaveTarget.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <fstream>
#include <iterator>

using namespace tarvik;
using namespace tarvik::ui;
using tarvik::test::captions;
using tarvik::test::whenModal;
using tarvik::test::whenShown;

namespace {

// Reads the whole file in binary mode, so line ends stay as written, and the saved bytes can be
// compared exactly with repeated(); a file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What the fixture script writes into a file: its name and a line end, over and over.
std::string repeated(const std::string& name, std::size_t size) {
    // Builds the expected content by appending name plus a newline until there are at least size
    // characters; a size of 0 skips the loop and gives an empty string.
    std::string out;
    while (out.size() < size) out += name + "\n";
    // Cuts the last copy short, so repeated("OLD.TXT", 20) is two full "OLD.TXT\n" copies of 8
    // bytes each and then "OLD." for the last 4 bytes.
    out.resize(size);
    return out;
}

// Collects only regular files at any depth below the folder, so folders a save creates are not
// counted; the order is not fixed, and the callers check only counts or a single entry.
std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out.push_back(entry.path());
    return out;
}

int rowOf(FileListModel& list, const QString& caption) { return int(captions(list).indexOf(caption)); }

}  // namespace

// Qt runs the private slots in order against one instance, so the fixture images, the settings
// folder and the recording dialogs set up in initTestCase serve every later test.
class FatSmallDialogsTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    // These are the paths of the two fixture images, a bare volume and a disk with an MBR
    // partition, both attached once in initTestCase.
    std::filesystem::path volume, disk;
    // This is installed as the engine's Dialogs, so messages are kept in dialogs.messages instead
    // of being shown, and questions get the preset dialogs.answer.
    test::RecordingDialogs dialogs;

    // Each test gets its own browser on the "BROWSER" drive, owned by the returned pointer and
    // destroyed when the test returns.
    std::unique_ptr<TMainForm_FAT> openBrowser() { return test::openBrowserOn("BROWSER"); }

    // The device whose Linux source names the image, with the access asked for.
    static const TDevice* deviceOf(const TDeviceList& devices, const std::filesystem::path& image, std::uint8_t access) {
        // Takes the first device whose access mode matches and whose Linux source contains the
        // image's file name; nullptr if there is none. One disk image yields a physical device and
        // a logical one, and the access argument picks between them.
        for (std::int32_t i = 0; i < devices.Count(); ++i) {
            const TDevice* d = devices.Items(i);
            if (d->Access == access && d->LinuxSource().find(image.filename().string()) != std::string::npos) return d;
        }
        return nullptr;
    }

private slots:
    // The order matters: the config folder must be set before LoadSettings so settings go to the
    // temporary folder, and the images must be attached before any test scans devices.
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        // Shell open requests are dropped, so no test can start an outside program.
        SetShellOpenHandler([](const std::string&) {});
        LoadSettings(platform::systemRegistry());
        // Set before any test runs, so every message box from the engine is recorded.
        tarvik::test::Engine().Dialogs = &dialogs;
        std::string why;
        volume = test::fixtureImage("fat16-browser", &why);
        // A QSKIP in initTestCase skips every test in the class, with why as the reason, for
        // example when the fixture tools are missing.
        if (volume.empty()) QSKIP(why.c_str());
        disk = test::fixtureImage("disk-mbr-fat16", &why);
        if (disk.empty()) QSKIP(why.c_str());
        std::string error;
        // Attaching makes the images visible to ScanDevices as devices; a failure stops the test
        // case with the error text.
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(volume.string(), &error), error.c_str());
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(disk.string(), &error), error.c_str());
    }

    // Checks that a drive letter reports its volume's logical geometry and that a whole disk
    // reports its physical geometry.
    void driveInfoShowsTheLogicalGeometryOfALetterAndThePhysicalOneOtherwise() {
        TMainForm_FAT browser(tarvik::test::Engine());
        QVERIFY(browser.ScanDevices());
        const TDevice* volumeLetter = deviceOf(browser.Devices, volume, daLogical);
        const TDevice* wholeDisk = deviceOf(browser.Devices, disk, daPhysical);
        const TDevice* partitionLetter = deviceOf(browser.Devices, disk, daLogical);
        QVERIFY(volumeLetter && wholeDisk && partitionLetter);
        struct Case {
            const TDevice* device;
            QString sectors;  // 16 MiB volumes, a 24 MiB disk
            bool logical;
        };
        // The sector counts come from size divided by 512: 16 MiB is 16777216 / 512 = 32768, and
        // 24 MiB is 25165824 / 512 = 49152. The partition letter shows its 16 MiB partition, not
        // the whole disk.
        const Case cases[] = {{volumeLetter, "32768", true}, {wholeDisk, "49152", false}, {partitionLetter, "32768", true}};
        TDriveInfoDialog dialog;
        for (const Case& c : cases) {
            dialog.Fill(*c.device);
            TDriveGeometry expected{};
            // The cylinder, head and track values are checked against the same kind of query made
            // directly, so the test does not fix any particular CHS numbers.
            QVERIFY(c.logical ? GetLogicalGeometry(tarvik::test::Engine(), c.device->DriveNumber, expected)
                              : GetPhysicalGeometry(tarvik::test::Engine(), c.device->DriveNumber, expected));
            QCOMPARE(dialog.EditName->text(), QString::fromStdString(c.device->Name));
            QVERIFY(dialog.EditSource->text().contains(QString::fromStdString(c.device->LinuxSource())));
            QCOMPARE(dialog.EditSectors->text(), c.sectors);
            QCOMPARE(dialog.EditBytesPerSec->text(), QString("512"));
            QCOMPARE(dialog.EditCyl->text(), QString::number(expected.Cylinders));
            QCOMPARE(dialog.EditHeads->text(), QString::number(expected.Heads));
            QCOMPARE(dialog.EditSecPerTrk->text(), QString::number(expected.SectorsPerTrack));
            // The dialog only shows information, so its fields are read-only.
            QVERIFY(dialog.EditSectors->isReadOnly());
        }

        // A device whose query fails shows zeros.
        TDevice gone(tarvik::test::Engine(), nullptr);
        gone.Name = "gone";
        gone.Access = daPhysical;
        gone.DriveNumber = 0x7F;  // no floppy 127
        dialog.Fill(gone);
        // When the query fails, bytes per sector also shows 0 rather than 512.
        for (QLineEdit* edit : {dialog.EditCyl, dialog.EditHeads, dialog.EditSecPerTrk, dialog.EditSectors, dialog.EditBytesPerSec})
            QCOMPARE(edit->text(), QString("0"));

        // The browser's command shows it for the open drive's device; OK and Escape close it.
        auto opened = openBrowser();
        // openBrowser leaves a drive open; without one, the menu item would have no device to
        // show.
        QVERIFY(opened->CurrentDevice);
        QVERIFY(opened->MenuDrvInfo->isEnabled());
        QString shownName;
        // The handler runs once the dialog becomes modal. It must close the dialog, or
        // MenuDrvInfoClick would never return.
        whenModal<TDriveInfoDialog>(*opened, [&](TDriveInfoDialog& info) {
            shownName = info.EditName->text();
            QCOMPARE(info.windowTitle(), QString("Drive Info"));
            QTest::keyClick(&info, Qt::Key_Return);  // OK is the default button
        });
        opened->MenuDrvInfoClick();
        QCOMPARE(shownName, QString::fromStdString(opened->CurrentDevice->Name));
        TDriveInfoDialog escaped;
        whenShown(escaped, [&escaped] { QTest::keyClick(&escaped, Qt::Key_Escape); });
        // Execute returns false when the dialog is dismissed with Escape.
        QVERIFY(!escaped.Execute(*opened->CurrentDevice));
    }

    // Each number field keeps its leading digits, stops at the first other character, and wraps to
    // 32 bits.
    void propertiesTakeTheNumberEachFieldStartsWith() {
        struct Case {
            QString name, cluster, size;
            std::uint32_t clusterValue, sizeValue;
        };
        // Worked wrap: 99999999999 - 23 * 4294967296 = 1215752191; 4294967296 is exactly 2^32, so
        // it wraps to 0. A leading space counts as a non-digit, so " 5" gives 0.
        const Case cases[] = {
            {"A.TXT", "", "4096x", 0, 4096},                        // letters after digits; empty is 0
            {"Long name.txt", "12abc", "99999999999", 12, 1215752191},  // the low 32 bits
            {"", "x7", " 5", 0, 0},                                 // no digits at the start
            {"B", "4294967295", "4294967296", 0xFFFFFFFFu, 0},
        };
        // One dialog is reused. The fields are reset before each run to show that Execute loads
        // them into the edits each time.
        TItemPropertiesDialog dialog;
        for (const Case& c : cases) {
            dialog.ItemName = "OLD";
            dialog.ItemSize = 1;
            dialog.ItemCluster = 2;
            whenShown(dialog, [&] {
                QVERIFY(!dialog.TextRecoverable->isVisibleTo(&dialog));  // not rated: no line
                QCOMPARE(dialog.EditName->text(), QString("OLD"));
                QCOMPARE(dialog.EditSize->text(), QString("1"));
                QCOMPARE(dialog.EditCluster->text(), QString("2"));
                dialog.EditName->setText(c.name);
                dialog.EditCluster->setText(c.cluster);
                dialog.EditSize->setText(c.size);
                QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
            });
            // Execute returns true on OK and writes the parsed edits back into ItemName,
            // ItemCluster and ItemSize.
            QVERIFY(dialog.Execute());
            QCOMPARE(QString::fromStdString(dialog.ItemName), c.name);
            QCOMPARE(dialog.ItemCluster, c.clusterValue);
            QCOMPARE(dialog.ItemSize, c.sizeValue);
        }
        // Cancel keeps the fields; a folder shows its size as 0 and cannot change it.
        dialog.ItemName = "DOCS";
        dialog.ItemSize = 77;
        dialog.ItemCluster = 5;
        // With SizeEditable false, the size edit shows 0 and is disabled, whatever ItemSize holds.
        dialog.SizeEditable = false;
        whenShown(dialog, [&] {
            QCOMPARE(dialog.EditSize->text(), QString("0"));
            QVERIFY(!dialog.EditSize->isEnabled());
            dialog.EditName->setText("changed");
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
        });
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.ItemName, std::string("DOCS"));
        // Cancel leaves the name and cluster as they were before the run, although the name edit
        // was changed.
        QCOMPARE(dialog.ItemCluster, 5u);
    }

    // The browser keeps one properties dialog and one drive info dialog and shows the same objects
    // each time.
    void propertiesAndDriveInfoAreTheBrowsersLastingDialogs() {
        auto browser = openBrowser();
        auto& list = browser->listModel();
        // A deleted file, then a live one: the one dialog, with no share of free clusters left
        // over from the first.
        struct Use {
            TreeNodeItem* node;
            const char* name;
            bool rated;
        } uses[] = {{browser->DeletedNode, "_ONE.TXT", true}, {browser->RootNode, "OLD.TXT", false}};
        for (const Use& use : uses) {
            QVERIFY(test::selectNode(*browser, use.node));
            // The selection is cleared first, so only the named item is selected when properties
            // opens.
            list.selection()->clearSelection();
            list.Item(std::size_t(rowOf(list, use.name)))->SetSelected(true);
            TItemPropertiesDialog* shown = nullptr;
            // The flag starts as the opposite of the expected value, so a handler that never ran
            // fails the check.
            bool rated = !use.rated;
            whenModal<TItemPropertiesDialog>(*browser, [&](TItemPropertiesDialog& dialog) {
                shown = &dialog;
                rated = dialog.TextRecoverable->isVisibleTo(&dialog);
            });
            browser->MenuPropertiesClick();
            // The shown dialog must be the browser's own member, not a fresh dialog made for this
            // call.
            QCOMPARE(shown, &browser->itemPropertiesDialog());
            QVERIFY2(rated == use.rated, use.name);
        }
        // Two runs: the second must show the same object as the first.
        for (int use = 0; use < 2; ++use) {
            TDriveInfoDialog* shown = nullptr;
            whenModal<TDriveInfoDialog>(*browser, [&](TDriveInfoDialog& dialog) { shown = &dialog; });
            browser->MenuDrvInfoClick();
            QCOMPARE(shown, &browser->driveInfoDialog());
        }
    }

    // Points a deleted entry at OLD.TXT's data through the properties dialog, then saves it and
    // checks the saved bytes.
    void aDeletedFileSavesWithTheSizeAndClusterTheUserGaveIt() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        auto& list = browser->listModel();
        QVERIFY(test::selectNode(*browser, browser->RootNode));
        // OLD.TXT's first cluster is read from the root listing before switching to Deleted,
        // because the deleted entry is then pointed at it.
        auto* old = dynamic_cast<TFATFile*>(list.Item(std::size_t(rowOf(list, "OLD.TXT")))->Data());
        QVERIFY(old);
        const std::uint32_t oldCluster = old->FirstCluster;

        QVERIFY(test::selectNode(*browser, browser->DeletedNode));
        const int row = rowOf(list, "_ONE.TXT");
        // On failure the message lists every caption in the Deleted listing.
        QVERIFY2(row >= 0, qPrintable(captions(list).join(",")));
        list.Item(std::size_t(row))->SetSelected(true);
        // Properties is enabled only once an item is selected.
        QVERIFY(browser->MenuProperties->isEnabled());
        // The deleted GONE.TXT, pointed at OLD.TXT's cluster with OLD.TXT's size: what a user
        // does who knows better where a deleted file's data lies.
        whenModal<TItemPropertiesDialog>(*browser, [&](TItemPropertiesDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Item properties"));
            QCOMPARE(dialog.EditName->text(), QString("_ONE.TXT"));
            QCOMPARE(dialog.EditSize->text(), QString("700"));
            // A deleted file shows the share of its clusters still free, read both ways.
            QVERIFY(dialog.TextRecoverable->isVisibleTo(&dialog));
            QVERIFY2(dialog.TextRecoverable->text().endsWith("% free clusters only"),
                     qPrintable(dialog.TextRecoverable->text()));
            dialog.EditName->setText("Found.txt");
            dialog.EditCluster->setText(QString::number(oldCluster));
            // By the number rule, "1000 bytes" is read as 1000, and the cluster field is the plain
            // decimal cluster number.
            dialog.EditSize->setText("1000 bytes");
            QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        });
        browser->MenuPropertiesClick();
        // The same row's item now carries the edited values in place, and its caption and size
        // column (column 1) show them.
        auto* file = dynamic_cast<TFATFile*>(list.Item(std::size_t(row))->Data());
        QVERIFY(file);
        QCOMPARE(file->Size, 1000u);
        QCOMPARE(file->FirstCluster, oldCluster);
        QCOMPARE(list.Item(std::size_t(row))->Caption(), std::string("Found.txt"));
        QCOMPARE(list.data(list.index(row, 1), Qt::DisplayRole).toString(), QString("1000"));

        test::TempDir target;
        // The save target is made for the browser, and the engine's SaveTarget is pointed at it so
        // MenuSaveToClick asks it for the folder. It is set back to nullptr after the save because
        // save is a local.
        QtSaveTarget save(browser.get(), nullptr, &browser->Engine);
        tarvik::test::Engine().SaveTarget = &save;
        // The directory dialog belongs to the save target, so whenShown can be hooked onto it
        // before the save starts.
        TDirSelectDialog& folder = save.dialog();
        whenShown(folder, [&] {
            QVERIFY(folder.SelectFolder(QString::fromStdString(target.path().string())));
            QCOMPARE(folder.Label2->text(), QString::fromStdString(target.path().string()) + "/");
            // There are four choices: consecutive clusters, the two FAT copies, and free clusters
            // only.
            QCOMPARE(folder.ComboBoxFAT->count(), 4);
            QCOMPARE(folder.ComboBoxFAT->itemText(0), QString("no FAT (consecutive)"));
            QCOMPARE(folder.ComboBoxFAT->itemText(2), QString("FAT 2"));
            QCOMPARE(folder.ComboBoxFAT->itemText(3), QString("free clusters only"));
            QCOMPARE(folder.ComboBoxFAT->currentIndex(), 0);  // under Deleted: consecutive clusters
            QTest::mouseClick(folder.ButtonOK, Qt::LeftButton);
        });
        // Only OLD.TXT's cluster and the edited size make the expected content: 1000 bytes of the
        // repeated "OLD.TXT\n" pattern, read as consecutive clusters under the new name.
        browser->MenuSaveToClick();
        tarvik::test::Engine().SaveTarget = nullptr;
        const auto saved = filesBelow(target.path());
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].filename().string(), std::string("Found.txt"));
        QVERIFY(fileText(saved[0]) == repeated("OLD.TXT", 1000));
    }

    // Index 2 in the FAT combo is "FAT 2". After OK, the dialog keeps that index as FatChoice and
    // the folder as Directory.
    void aLiveFileSavesAlongTheFatCopyChosenInTheDirectoryDialog() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode);
        auto& list = browser->listModel();
        QVERIFY(test::selectNode(*browser, browser->RootNode));
        list.Item(std::size_t(rowOf(list, "BIG.BIN")))->SetSelected(true);
        test::TempDir target;
        QtSaveTarget save(browser.get(), nullptr, &browser->Engine);
        tarvik::test::Engine().SaveTarget = &save;
        TDirSelectDialog& folder = save.dialog();
        whenShown(folder, [&] {
            folder.SelectFolder(QString::fromStdString(target.path().string()));
            folder.ComboBoxFAT->setCurrentIndex(2);
            // Return accepts the dialog because OK is its default button.
            QTest::keyClick(&folder, Qt::Key_Return);  // OK is the default button
        });
        browser->MenuSaveToClick();
        QCOMPARE(folder.FatChoice, std::uint8_t(2));
        QCOMPARE(folder.Directory, target.path().string());

        // Cancelled, nothing is written; Escape cancels as well.
        test::TempDir untouched;
        // The same directory dialog is shown again for each save. Cancel and Escape must both end
        // the save before anything is written.
        whenShown(folder, [&] {
            folder.SelectFolder(QString::fromStdString(untouched.path().string()));
            QTest::mouseClick(folder.ButtonCancel, Qt::LeftButton);
        });
        browser->MenuSaveToClick();
        whenShown(folder, [&] { QTest::keyClick(&folder, Qt::Key_Escape); });
        browser->MenuSaveToClick();
        tarvik::test::Engine().SaveTarget = nullptr;
        // The untouched folder stays empty, and target still holds only BIG.BIN from the first
        // save, all 5000 bytes.
        QVERIFY(filesBelow(untouched.path()).empty());
        const auto saved = filesBelow(target.path());
        QCOMPARE(saved.size(), std::size_t(1));
        QVERIFY(fileText(saved[0]) == repeated("BIG.BIN", 5000));
    }

    // Checks that the folder tree, the ancestor combo and the label under them always show the
    // same folder.
    void directoryDialogLinksTreeComboAndLabel() {
        test::TempDir base;
        const QString root = QString::fromStdString(base.path().string());
        QVERIFY(QDir().mkpath(root + "/outer/inner"));
        TDirSelectDialog dialog;
        dialog.Engine = &tarvik::test::Engine();
        QCOMPARE(dialog.windowTitle(), QString("Select Directory..."));
        // A folder that does not exist is refused with false.
        QVERIFY(!dialog.SelectFolder(root + "/missing"));
        QVERIFY(dialog.SelectFolder(root + "/outer/inner"));
        QCOMPARE(dialog.SelectedFolder(), root + "/outer/inner");
        QCOMPARE(dialog.Label2->text(), root + "/outer/inner/");
        // The combo holds the way down from the root, the chosen folder last and current.
        QComboBox& combo = *dialog.ShellComboBox1;
        // The combo starts at the file system root "/" and ends with the chosen folder, so the
        // second-to-last entry is its parent.
        QCOMPARE(combo.itemData(0).toString(), QString("/"));
        QCOMPARE(combo.currentData().toString(), root + "/outer/inner");
        QCOMPARE(combo.itemData(combo.count() - 2).toString(), root + "/outer");
        // Choosing an ancestor there selects it in the tree and in the label.
        combo.setCurrentIndex(combo.count() - 2);
        // setCurrentIndex alone does not emit activated, because Qt emits that signal only for
        // user choices, so the test emits it to act as the user.
        emit combo.activated(combo.count() - 2);
        QCOMPARE(dialog.SelectedFolder(), root + "/outer");
        QCOMPARE(dialog.Label2->text(), root + "/outer/");
        QCOMPARE(combo.currentData().toString(), root + "/outer");
        // A change in the tree reaches the combo and the label.
        dialog.SelectFolder(root);
        QCOMPARE(dialog.Label2->text(), root + "/");
        QCOMPARE(combo.currentData().toString(), root);

        // Confirmed: the folder and the FAT choice; the next run starts at the same folder.
        dialog.ComboBoxFAT->addItems({"no FAT (consecutive)", "FAT 1"});
        dialog.ComboBoxFAT->setCurrentIndex(1);
        dialog.SelectFolder(root + "/outer");
        whenShown(dialog, [&] { QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton); });
        // OK stores the selected folder in Directory and the combo index in FatChoice.
        QVERIFY(dialog.Execute());
        QCOMPARE(QString::fromStdString(dialog.Directory), root + "/outer");
        QCOMPARE(dialog.FatChoice, std::uint8_t(1));
        QString shownAgain;
        // The next run opens on the folder confirmed last.
        whenShown(dialog, [&] {
            shownAgain = dialog.SelectedFolder();
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
        });
        QVERIFY(!dialog.Execute());
        QCOMPARE(shownAgain, root + "/outer");
    }

    // MakeFolder creates only a new, single-level name inside the selected folder.
    void newFolderMakesOnePlainFolderInTheSelectedOne() {
        test::TempDir base;
        const QString root = QString::fromStdString(base.path().string());
        TDirSelectDialog dialog;
        dialog.Engine = &tarvik::test::Engine();
        const struct {
            QString name;
            bool made;
        } cases[] = {{"Recovered", true}, {"Recovered", false}, {"", false}, {"..", false}, {"a/b", false}, {"../up", false}};
        for (const auto& c : cases) {
            dialogs.messages.clear();
            // Root is selected again each time, because a success moves the selection into the new
            // folder.
            QVERIFY(dialog.SelectFolder(root));
            QCOMPARE(dialog.MakeFolder(c.name), c.made);
            // Each refusal gives exactly one recorded message, and a success gives none.
            QCOMPARE(dialogs.messages.size(), std::size_t(c.made ? 0 : 1));
            QCOMPARE(dialog.SelectedFolder(), c.made ? root + "/" + c.name : root);
        }
        // Neither the nested name nor the name leading outside the folder created anything on
        // disk.
        QVERIFY(!QFileInfo::exists(root + "/a") && !QFileInfo::exists(root + "/../up"));
        // Through the button: the name asked for, the new folder selected and shown.
        dialog.SelectFolder(root);
        // The handler answers the name prompt that the button opens, so ButtonNewFolderClick runs
        // without blocking.
        whenModal<QInputDialog>(dialog, [](QInputDialog& ask) {
            ask.setTextValue("Photos");
            ask.accept();
        });
        dialog.ButtonNewFolderClick();
        QVERIFY(QFileInfo(root + "/Photos").isDir());
        QCOMPARE(dialog.Label2->text(), root + "/Photos/");
    }

    // An image named like a file it holds, saved into its own folder with replacing allowed:
    // the image stays whole, the message names the refused target, the other file is saved.
    void savingIntoTheImagesFolderLeavesTheImageWhole() {
        std::string why;
        const auto fixture = test::fixtureImage("fat16-volume", &why);
        if (fixture.empty()) QSKIP(why.c_str());
        test::TempDir folder;
        // The copy is named HELLO.TXT, the same as a file inside the volume, so saving into its
        // folder would land on the image itself.
        const auto image = folder / "HELLO.TXT";
        std::filesystem::copy_file(fixture, image);
        // The hash taken here is compared after the save to prove the image bytes did not change.
        const auto hashBefore = test::fileHash(image);
        std::string error;
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &error), error.c_str());
        auto browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        browser->show();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        // The answer is queued before MenuDriveClick shows the drive choice, so the VOLUME16
        // device opens.
        test::answerDriveDialog(*browser, "VOLUME16");
        browser->MenuDriveClick();
        QVERIFY(browser->RootNode && test::selectNode(*browser, browser->RootNode));
        auto& list = browser->listModel();
        // Both files are selected, so one save writes KEEP.BIN and tries HELLO.TXT.
        for (const char* name : {"HELLO.TXT", "KEEP.BIN"}) list.Item(std::size_t(rowOf(list, name)))->SetSelected(true);
        dialogs.messages.clear();
        // Replacing existing files is allowed for every file, so only the check against the
        // examined source can keep the image from being overwritten.
        dialogs.answer = Answer::All;
        QtSaveTarget save(browser.get(), nullptr, &browser->Engine);
        tarvik::test::Engine().SaveTarget = &save;
        whenShown(save.dialog(), [&] {
            save.dialog().SelectFolder(QString::fromStdString(folder.path().string()));
            QTest::keyClick(&save.dialog(), Qt::Key_Return);
        });
        browser->MenuSaveToClick();
        tarvik::test::Engine().SaveTarget = nullptr;
        QCOMPARE(test::fileHash(image), hashBefore);
        // The refusal is reported as a message that names the image path.
        QVERIFY(std::any_of(dialogs.messages.begin(), dialogs.messages.end(), [&](const std::string& m) {
            return m.find("cannot create " + image.string() + ": it is the source being examined") != std::string::npos;
        }));
        // The other file is still saved, so one refusal does not stop the rest.
        QCOMPARE(fileText(folder / "KEEP.BIN"), std::string("keep\n"));
    }
};

// QTEST_MAIN makes the QApplication that the widgets need and runs the private slots, starting
// with initTestCase.
QTEST_MAIN(FatSmallDialogsTest)
#include "fat_small_dialogs_test.moc"
