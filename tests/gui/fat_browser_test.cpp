// The FAT browser on a real FAT16 image (mkfs.fat and mtools): opened through the drive
// dialog, Root and Deleted browsed, sorted, renamed with the duplicate refusal, a deleted
// file saved, the options changed, and the menu states of the modes and selections.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "devices/Device.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/FindDialog.h"
#include "ports/SaveTarget.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/THexDump.h"
#include "ui/fat/TViewerDialog.h"
#include "ui/fat/TFindDialog.h"
#include "ui/fat/TOptionsDialog.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "fat/FatItems.h"
#include "ui/fat/TPreviewDrvDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStatusBar>
#include <QMenu>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>
#include <iterator>

using namespace tarvik;
using namespace tarvik::ui;

namespace {

// Answers the save dialog without a user: the test's folder and the preset the browser passes in,
// with no progress object.
struct FixedSaveTarget : SaveTargetDialog {
    std::string folder;
    std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>&, std::uint8_t Preset) override {
        return SaveTarget{folder, Preset};
    }
    Progress* SaveProgress() override { return nullptr; }
};

// The drive dialog's logical row whose text holds label, -1 when none.
int rowOf(TDriveDlg& dialog, const QString& label) {
    for (int i = 0; i < dialog.ListView1->count(); ++i)
        if (dialog.ListView1->item(i)->text().startsWith(label)) return i;
    return -1;
}

// Runs f on the modal dialog once it is up (polled, so nothing waits inside another loop).
void whenShown(QWidget& dialog, std::function<void()> f) {
    // The timer is a child of the dialog, so it goes with the dialog; it fires from whatever event
    // loop is running, including the one the modal dialog runs itself.
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll, f] {
        if (!dialog.isVisible()) return;
        poll->stop();
        poll->deleteLater();
        f();
        // A failing QVERIFY inside f only returns from f, leaving the dialog up; rejecting it here
        // ends its loop so the command under test returns.
        if (dialog.isVisible()) static_cast<QDialog&>(dialog).reject();  // a failed check closes it
    });
    poll->start(10);
}

// Captions in the list's current display order, which the sort tests compare and the other tests
// search by name to find a row.
QStringList captions(FileListModel& list) {
    QStringList out;
    for (std::size_t i = 0; i < list.Count(); ++i) out << QString::fromStdString(list.Item(i)->Caption());
    return out;
}

}  // namespace

// QtTest runs the private slots in declaration order; initTestCase attaches the fixture image
// once, and most tests open a browser of their own on it.
class FatBrowserTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    // The fixture image's path, empty when it cannot be made, in which case the whole test case is
    // skipped.
    std::filesystem::path image;
    // Records the messages the browser shows and gives the answer set in answer, so tests count
    // messages and pick Yes or No.
    test::RecordingDialogs dialogs;
    // Every target the shell-open handler received, in order; the handler set in initTestCase
    // records instead of opening anything.
    std::vector<std::string> opened;

    // A browser with the fixture's drive open through the drive dialog.
    std::unique_ptr<TMainForm_FAT> openBrowser() {
        auto browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        browser->show();
        // With DevicesPending false the drive command opens its dialog at once rather than
        // scanning again, as the cancelled-scan test shows; the scan is run explicitly on the next
        // line.
        browser->DevicesPending = false;
        // When the scan fails the browser comes back without a drive; callers check RootNode and
        // DeletedNode before going on.
        if (!browser->ScanDevices()) return browser;
        TDriveDlg& dialog = browser->driveDialog();
        // The answer is queued before MenuDriveClick, because that call shows the drive dialog
        // modally and returns only once the dialog is closed.
        whenShown(dialog, [&dialog] {
            const int row = rowOf(dialog, "BROWSER");
            QVERIFY(row >= 0);
            dialog.ListView1->setCurrentRow(row);
            QVERIFY(dialog.ButtonOK->isEnabled());
            QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        });
        browser->MenuDriveClick();
        return browser;
    }

    // Selects a node as the user does and waits for the list it fills.
    static void select(TMainForm_FAT& browser, QTreeWidgetItem* node) {
        browser.TreeView->setCurrentItem(node);
        // The list is filled on a later turn of the event loop, so this waits (QTRY_COMPARE
        // retries up to its timeout) for CurrentNode to reach the node.
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser.CurrentNode), node);
    }

private slots:
    void initTestCase() {
        // The config folder must be set before LoadSettings, so settings are read from and saved
        // into the temporary folder rather than the user's own.
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        SetShellOpenHandler([this](const std::string& target) { opened.push_back(target); });
        LoadSettings(platform::systemRegistry());
        tarvik::test::Engine().Dialogs = &dialogs;
        std::string why;
        image = test::fixtureImage("fat16-browser", &why);
        // QSKIP in initTestCase skips every test of this class.
        if (image.empty()) QSKIP(why.c_str());
        std::string error;
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &error), error.c_str());
    }

    void startsWithoutADrive() {
        TMainForm_FAT browser(tarvik::test::Engine());
        QCOMPARE(browser.windowTitle(), QString("FAT/FAT32"));
        // Mode 1 is the state without a drive; the tests below expect Mode 2 once a drive is open.
        QCOMPARE(browser.Mode, 1);
        QCOMPARE(browser.Notebook1->currentWidget(), browser.DummyPage);
        const std::pair<QAction*, bool> states[] = {
            {browser.MenuDrive, true},        {browser.MenuOpenImage, true},   {browser.MenuOptions, true},
            {browser.MenuExit, true},         {browser.MenuSysInfo, true},     {browser.MenuViewAs->menuAction(), true},
            {browser.MenuRename, false},      {browser.MenuProperties, false}, {browser.MenuSaveTo, false},
            {browser.MenuFind, false},        {browser.MenuSelectAll, false},  {browser.MenuInvertSelection, false},
            {browser.MenuDrvInfo, false},     {browser.MenuFindLostData, false}, {browser.MenuViewAsHex, false},
            {browser.PopupSaveTo, false},     {browser.PopupRename, false},    {browser.MenuHelpTopic, true},
            {browser.MenuDetails, true},      {browser.MenuArrangeByName, true},
        };
        // The failing action's text goes into the message, so the check names which of the twenty
        // actions had the wrong state.
        for (const auto& [action, enabled] : states) QVERIFY2(action->isEnabled() == enabled, qPrintable(action->text()));
        QVERIFY(browser.ButtonOpenDrive->isEnabled());
        QVERIFY(browser.ButtonHelp->isEnabled());
        QVERIFY(!browser.ButtonSaveTo->isEnabled());
        QVERIFY(!browser.ButtonFind->isEnabled());
        QVERIFY(!browser.ButtonParentDir->isEnabled());
        QCOMPARE(browser.MenuDrive->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(browser.MenuRename->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(browser.MenuHelpTopic->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(browser.MenuDetails->isChecked());
        QVERIFY(browser.StatusPanel2->text().startsWith("Memory usage: "));
        // The window's own hint, until a menu item's hint replaces it; an empty hint (the
        // menu closed) brings it back.
        QCOMPARE(browser.StatusPanel0->text(), QString("Press F1 for help"));
        // showStatusText sends the action's status tip to the browser as a QStatusTipEvent, the
        // same path a hovered menu item takes.
        browser.MenuOptions->showStatusText(&browser);
        QCOMPARE(browser.StatusPanel0->text(), QString("Set program options"));
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(&browser, &none);
        QCOMPARE(browser.StatusPanel0->text(), QString("Press F1 for help"));
    }

    // After the rescan the browser must hold nothing from the old drive, yet the image is still
    // listed in the drive dialog.
    void rescanFreesTheShownDriveAndTheBrowserLetsGo() {
        auto browser = openBrowser();
        QCOMPARE(browser->Mode, 2);
        QVERIFY(browser->CurrentDrive);
        dialogs.messages.clear();
        // Yes answers the one message the rescan shows; the answer goes back to No at once so
        // later tests are not answered Yes by accident.
        dialogs.answer = Answer::Yes;
        browser->driveDialog().Button3Click();
        dialogs.answer = Answer::No;
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages[0].find("'lost drives'") != std::string::npos);
        QCOMPARE(browser->Mode, 1);
        QVERIFY(!browser->CurrentDrive);
        QVERIFY(!browser->CurrentNode);
        QCOMPARE(browser->TreeView->topLevelItemCount(), 0);
        QCOMPARE(browser->listModel().Count(), std::size_t(0));
        QVERIFY(rowOf(browser->driveDialog(), "BROWSER") >= 0);
    }

    void aCancelledFirstScanOpensNoDialogAndIsNotRepeated() {
        TMainForm_FAT browser(tarvik::test::Engine());
        TStatusDialog& progress = browser.progressDialog();
        // Polls with a zero interval and clicks Cancel as soon as the progress dialog of the first
        // device scan appears.
        auto* poll = new QTimer(&browser);
        connect(poll, &QTimer::timeout, &browser, [poll, &progress] {
            if (!progress.isVisible()) return;
            poll->stop();
            QTest::mouseClick(progress.CancelBtn, Qt::LeftButton);
        });
        poll->start(0);
        bool dialogShown = false;
        whenShown(browser.driveDialog(), [&] { dialogShown = true; });
        // A fresh browser scans the devices first; the cancelled scan must neither show the drive
        // dialog nor leave a scan pending.
        browser.MenuDriveClick();
        QVERIFY(!dialogShown);
        QVERIFY(!browser.DevicesPending);
        QVERIFY(!progress.isVisible());
        // The next "&Drive..." opens the dialog at once, on what the scan had found.
        browser.MenuDriveClick();
        // The poll set up before the first click kept waiting and catches the dialog now;
        // whenShown then rejects it, so no drive is opened and Mode stays 1.
        QVERIFY(dialogShown);
        QVERIFY(!progress.isVisible());
        QCOMPARE(browser.Mode, 1);
    }

    void opensTheDriveAndBrowsesRootAndDeleted() {
        auto browser = openBrowser();
        QCOMPARE(browser->Mode, 2);
        QCOMPARE(browser->Notebook1->currentWidget(), browser->BrowserPage);
        QVERIFY(browser->MenuFind->isEnabled());
        QVERIFY(browser->MenuSelectAll->isEnabled());
        QVERIFY(!browser->MenuSaveTo->isEnabled());
        QCOMPARE(browser->StatusBar3->text(), QString("Folders"));
        QVERIFY(browser->RootNode && browser->DeletedNode);
        QCOMPARE(browser->TreeView->topLevelItemCount(), 4);
        QCOMPARE(browser->listModel().ColumnCount(), std::size_t(6));
        QCOMPARE(browser->listModel().Count(), std::size_t(0));  // nothing until a node is chosen
        select(*browser, browser->RootNode);
        QStringList root = captions(browser->listModel());
        root.sort();
        // Sorted here because the shown order puts folders first; the sort test checks that order
        // itself.
        QCOMPARE(root, (QStringList{"BIG.BIN", "DOCS", "NEW.TXT", "OLD.TXT"}));
        QCOMPARE(browser->StatusPanel0->text(), QString("4 Object(s)"));
        // The files' sizes add up to 6023 bytes, and 6023 >> 10 gives 5: the panel truncates to
        // whole KB.
        QCOMPARE(browser->StatusPanel1->text(), QString("%1 KB").arg((1000 + 23 + 5000) >> 10));
        QVERIFY(!browser->ButtonParentDir->isEnabled());  // a top folder has no parent

        select(*browser, browser->DeletedNode);
        const QString all = captions(browser->listModel()).join(",");
        QVERIFY2(all.contains("ONE.TXT"), qPrintable(all));
    }

    void quickTreeChangesFillTheListOnceForTheLastNode() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        int fills = 0;
        connect(&browser->listModel(), &QAbstractItemModel::modelReset, browser.get(), [&] { ++fills; });
        // The second change comes on the first turn of the first one's wait.
        QTimer::singleShot(0, browser.get(), [&] { browser->TreeView->setCurrentItem(browser->DeletedNode); });
        // This starts the Root fill; the single-shot above runs on the first turn of its wait and
        // moves to Deleted, so only one modelReset, for Deleted, may happen.
        browser->TreeView->setCurrentItem(browser->RootNode);
        QTRY_COMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), browser->DeletedNode);
        QCOMPARE(fills, 1);
        // A ChangeCount of 0 means no tree change is left waiting once the list has settled.
        QCOMPARE(browser->ChangeCount, 0);
        // The deleted entry shows with the default deleted character in front; the options test
        // changes that character to '#'.
        QVERIFY(captions(browser->listModel()).contains("_ONE.TXT"));
    }

    void sortsByEveryRule() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->RootNode);
        auto& list = browser->listModel();
        // The default order is by name, ascending, with folders before files.
        QCOMPARE(captions(list), (QStringList{"DOCS", "BIG.BIN", "NEW.TXT", "OLD.TXT"}));  // folders first
        struct Case {
            int column;
            bool ascending;
            QStringList order;
        };
        const Case cases[] = {
            {0, false, {"OLD.TXT", "NEW.TXT", "BIG.BIN", "DOCS"}},  // descending: files first
            {1, true, {"DOCS", "NEW.TXT", "OLD.TXT", "BIG.BIN"}},
            {2, true, {"DOCS", "OLD.TXT", "NEW.TXT", "BIG.BIN"}},  // 31.12.1999 before 01.01.2000
            {5, true, {"DOCS", "BIG.BIN", "NEW.TXT", "OLD.TXT"}},
        };
        for (const Case& c : cases) {
            // SetSort re-sorts at once; each case is read straight after it without waiting.
            browser->SetSort(c.column, c.ascending);
            const QStringList got = captions(list);
            if (c.column == 5) {  // equal types keep no defined order: the folder and BIG.BIN lead
                QCOMPARE(got.mid(0, 2), c.order.mid(0, 2));
                continue;
            }
            QCOMPARE(got, c.order);
        }
        // A header click sorts by its column, a second one flips the direction.
        browser->ListView1ColumnClick(1);
        QCOMPARE(browser->SortColumn, 1);
        browser->ListView1ColumnClick(1);
        QVERIFY(!browser->SortAscending);
        QCOMPARE(captions(list).first(), QString("BIG.BIN"));
    }

    void renameRefusesADuplicateName() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->RootNode);
        auto& list = browser->listModel();
        const int row = int(captions(list).indexOf("NEW.TXT"));
        dialogs.messages.clear();
        // A name another item already has is refused: setData returns false, one message is shown
        // and the caption stays.
        QVERIFY(!list.setData(list.index(row, 0), "OLD.TXT", Qt::EditRole));
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QCOMPARE(dialogs.messages[0],
                 std::string("NEW.TXT cannot be renamed: an item with this name already exists. Please choose another name."));
        QCOMPARE(list.Item(std::size_t(row))->Caption(), std::string("NEW.TXT"));
        QVERIFY(list.setData(list.index(row, 0), "NEW.TXT", Qt::EditRole));  // its own name: accepted silently
        // A new name in mixed case is accepted and adds no message.
        QVERIFY(list.setData(list.index(row, 0), "Renamed.txt", Qt::EditRole));
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QCOMPARE(list.Item(std::size_t(row))->Caption(), std::string("Renamed.txt"));
        // The rename reaches the file object behind the row, not only the caption shown.
        auto* file = dynamic_cast<TCustomFile*>(list.Item(std::size_t(row))->Data());
        QVERIFY(file);
        QCOMPARE(file->Name, std::string("Renamed.txt"));

        // A folder renamed in the tree is never refused, even to a sibling's name.
        browser->RootNode->setExpanded(true);
        // The first child of Root is DOCS, the only folder in the root.
        QTreeWidgetItem* docs = browser->RootNode->child(0);
        browser->TreeView->setCurrentItem(docs);
        // MenuRenameClick edits in the view that has the focus, and focus only lands in an active
        // window, hence the waits for activation and focus.
        browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(browser.get()));
        browser->TreeView->setFocus();
        QTRY_VERIFY(browser->TreeView->hasFocus());
        browser->MenuRenameClick();
        auto* editor = browser->TreeView->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("OLD.TXT");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(docs->text(0), QString("OLD.TXT"));  // the delegate commits on its next turn
        auto* folder = dynamic_cast<TCustomDirectory*>(nodeOf(docs)->Data());
        QCOMPARE(folder->Name, std::string("OLD.TXT"));
        // Still the one message from the refused file rename: the folder's rename added none.
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
    }

    void propertiesCorrectAFile() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->DeletedNode);
        auto& list = browser->listModel();
        const int row = int(captions(list).indexOf("_ONE.TXT"));
        QVERIFY(row >= 0);
        list.Item(std::size_t(row))->SetSelected(true);
        QVERIFY(browser->MenuProperties->isEnabled());
        // The properties dialog is found through the active modal widget; the shown values are
        // compared only after accept, so a failing check cannot leave the dialog open.
        auto* poll = new QTimer(browser.get());
        connect(poll, &QTimer::timeout, browser.get(), [poll] {
            auto* dialog = qobject_cast<TItemPropertiesDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll->stop();
            const QString shown = dialog->EditName->text() + "|" + dialog->EditSize->text();
            dialog->EditName->setText("GONE.TXT");
            dialog->EditSize->setText("100");
            dialog->accept();
            // 700 is the deleted file's size, the same count of bytes the save test writes.
            QCOMPARE(shown, QString("_ONE.TXT|700"));
        });
        poll->start(10);
        browser->MenuPropertiesClick();
        // The new name and size show in the row and its first sub-item and reach the file's Size
        // field.
        QCOMPARE(list.Item(std::size_t(row))->Caption(), std::string("GONE.TXT"));
        QCOMPARE(list.Item(std::size_t(row))->SubItem(0), std::string("100"));
        auto* file = dynamic_cast<TFATFile*>(list.Item(std::size_t(row))->Data());
        QVERIFY(file);
        QCOMPARE(file->Size, std::uint32_t(100));
    }

    void menusFollowTheSelection() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->RootNode);
        auto& list = browser->listModel();
        const int folder = int(captions(list).indexOf("DOCS"));
        const int file = int(captions(list).indexOf("NEW.TXT"));
        // Clears the selection and selects the given rows; the menus follow the selection change
        // without an explicit UpdateMenus.
        auto only = [&](std::initializer_list<int> rows) {
            list.selection()->clearSelection();
            for (int r : rows) list.Item(std::size_t(r))->SetSelected(true);
        };
        struct Case {
            std::initializer_list<int> rows;
            bool save, rename, view;
        };
        const Case cases[] = {
            {{}, false, false, false},
            {{file}, true, true, true},
            {{folder}, true, true, false},  // a folder after a file: no View as
            {{file, folder}, true, false, false},
        };
        // Save is enabled by any selection, rename and properties only by exactly one item, and
        // the View as commands only by a single file.
        for (const Case& c : cases) {
            only(c.rows);
            QCOMPARE(browser->MenuSaveTo->isEnabled(), c.save);
            QCOMPARE(browser->PopupSaveTo->isEnabled(), c.save);
            QCOMPARE(browser->ButtonSaveTo->isEnabled(), c.save);
            QCOMPARE(browser->MenuRename->isEnabled(), c.rename);
            QCOMPARE(browser->MenuProperties->isEnabled(), c.rename);
            QCOMPARE(browser->MenuViewAsHex->isEnabled(), c.view);
            QCOMPARE(browser->PopupViewAsText->isEnabled(), c.view);
        }
        only({file});
        QCOMPARE(browser->StatusPanel0->text(), QString("1 Object(s) selected"));
        QCOMPARE(browser->StatusPanel1->text(), QString("0 KB"));  // 23 bytes
        browser->MenuSelectAllClick();
        // Select all picks all four root items; inverting that leaves none.
        QCOMPARE(list.selectedCount(), 4);
        browser->MenuInvertselectionClick();
        QCOMPARE(list.selectedCount(), 0);

        // Enter on a folder shows it without moving the tree's selection; Backspace goes back.
        only({folder});
        // Opens the selected folder in the list; the tree stays on Root, and Parent becomes
        // enabled because the list is below a top folder.
        browser->ListView1DblClick();
        QCOMPARE(captions(list), QStringList{"INSIDE.TXT"});
        QCOMPARE(static_cast<QTreeWidgetItem*>(browser->TreeView->currentItem()), browser->RootNode);
        QVERIFY(browser->ButtonParentDir->isEnabled());
        QVERIFY(browser->StatusBar2->text().startsWith("Content of '"));
        QTest::keyClick(browser->ListView1, Qt::Key_Backspace);
        QCOMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), browser->RootNode);
        QCOMPARE(list.Count(), std::size_t(4));
        QTest::keyClick(browser->ListView1, Qt::Key_Backspace);  // at a top folder: nothing
        QCOMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), browser->RootNode);
    }

    void viewsAFileAsTextAndAsHex() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode);
        select(*browser, browser->RootNode);
        auto& list = browser->listModel();
        list.Item(std::size_t(captions(list).indexOf("NEW.TXT")))->SetSelected(true);
        // Text first, then hex; each pass answers the FAT choice dialog with index 1, "FAT 1",
        // before the viewer opens.
        for (bool hex : {false, true}) {
            TFATSelectDialog& fat = browser->fatSelectDialog();
            QStringList choices;
            whenShown(fat, [&] {
                for (int i = 0; i < fat.ComboBoxFAT->count(); ++i) choices << fat.ComboBoxFAT->itemText(i);
                fat.ComboBoxFAT->setCurrentIndex(1);
                QTest::mouseClick(fat.Button1, Qt::LeftButton);
            });
            TViewerDialog& viewer = browser->viewerDialog();
            QString text;
            whenShown(viewer, [&] {
                // HexText gives the first shown line's bytes as tab-separated hex; the text page
                // is compared as a whole.
                text = hex ? QString::fromStdString(HexDumpLayout::HexText(viewer.HexDump1->Paging().Line(0)))
                           : viewer.RichEdit1->toPlainText();
            });
            hex ? browser->MenuViewAsHexClick() : browser->MenuViewAsTextClick();
            QCOMPARE(choices, (QStringList{"no FAT (consecutive)", "FAT 1", "FAT 2", "free clusters only"}));
            QCOMPARE(int(fat.FatChoice), 1);
            QVERIFY(fat.FatMode == TFatMode::Copy(1));
            if (hex)
                QVERIFY2(text.startsWith("4E\t45\t57\t2E\t54\t58\t54"), qPrintable(text));  // "NEW.TXT"
            else
                QCOMPARE(text, QString("NEW.TXT\nNEW.TXT\nNEW.TXT"));
        }
    }

    void savesADeletedFile() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->DeletedNode);
        auto& list = browser->listModel();
        // The pattern accepts any first character, so the row is found whatever deleted character
        // the options hold.
        const int row = int(captions(list).indexOf(QRegularExpression(".ONE.TXT")));
        QVERIFY(row >= 0);
        test::TempDir target;
        FixedSaveTarget save;
        save.folder = target.path().string();
        // The save target is set only around the save command and cleared after, so no later test
        // saves into this folder.
        tarvik::test::Engine().SaveTarget = &save;
        list.Item(std::size_t(row))->SetSelected(true);
        QVERIFY(browser->MenuSaveTo->isEnabled());
        browser->MenuSaveToClick();
        tarvik::test::Engine().SaveTarget = nullptr;
        std::vector<std::filesystem::path> saved;
        // Searched recursively because the saved file may be placed below a subfolder of the
        // target; exactly one file must come out.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(target.path()))
            if (entry.is_regular_file()) saved.push_back(entry.path());
        QCOMPARE(saved.size(), std::size_t(1));
        std::ifstream in(saved[0], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        QCOMPARE(bytes.size(), std::size_t(700));
        QVERIFY(bytes.starts_with("GONE.TXT\nGONE.TXT\n"));
    }

    void optionsChangeTheDeletedCharacter() {
        auto browser = openBrowser();
        QVERIFY(browser->RootNode && browser->DeletedNode);
        select(*browser, browser->DeletedNode);
        QVERIFY(captions(browser->listModel()).contains("_ONE.TXT"));
        auto* poll = new QTimer(browser.get());
        connect(poll, &QTimer::timeout, browser.get(), [poll] {
            auto* dialog = qobject_cast<TOptionsDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The dialog is answered through its OK button; the 9x check comes after the click, so
            // a failure still closes the dialog.
            poll->stop();
            dialog->EditDeletedCharAnsi->setText("#");
            QVERIFY(dialog->CheckSearchDeletedFolders->isChecked());
            dialog->CheckSearchDeletedFolders->setChecked(false);
            const bool nineX = dialog->GroupBoxPhysical9X->isEnabled();
            QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
            QVERIFY(!nineX);  // Linux follows the NT family: the 9x switches are off
        });
        poll->start(10);
        browser->MenuOptionsClick();
        // The new options reach the browser, the open drive, and the refilled Deleted list, which
        // now shows '#' in front.
        QCOMPARE(browser->Options.DeletedCharAnsi, std::string("#"));
        QVERIFY(!browser->Options.SearchDeletedFolders);
        auto* drive = dynamic_cast<TFATdrive*>(browser->CurrentDrive);
        QVERIFY(drive && !drive->SearchFolderContinuation);  // the open drive follows the switch
        QVERIFY2(captions(browser->listModel()).contains("#ONE.TXT"), qPrintable(captions(browser->listModel()).join(",")));
    }

    void findFillsTheSearchedFolder() {
        auto browser = openBrowser();
        QVERIFY(browser->SearchedNode);
        // The test's own find dialog is handed to the engine for this command and taken back
        // after; the poll waits until Start is enabled before typing the name.
        TFindDialog find(browser.get());
        tarvik::test::Engine().Find = &find;
        auto* poll = new QTimer(browser.get());
        connect(poll, &QTimer::timeout, browser.get(), [poll, &find] {
            if (!find.isVisible() || !find.ButtonStart->isEnabled()) return;
            poll->stop();
            find.EditName->setText("NE");  // no ".": searches *NE*
            QTest::mouseClick(find.ButtonStart, Qt::LeftButton);
        });
        poll->start(10);
        QVERIFY(browser->MenuFind->isEnabled());
        browser->MenuFindClick();
        tarvik::test::Engine().Find = nullptr;
        QCOMPARE(find.Mask(), std::string("*NE*"));
        QVERIFY(!find.isVisible());
        // After the search the find dialog is closed and the browser is on the Searched node,
        // whose list holds the hits.
        QCOMPARE(static_cast<QTreeWidgetItem*>(browser->CurrentNode), browser->SearchedNode);
        QStringList hits;
        for (int i = 0; i < find.ListBoxFound->count(); ++i) hits << find.ListBoxFound->item(i)->text();
        QVERIFY2(hits.contains("NEW.TXT") && hits.contains("_ONE.TXT"), qPrintable(hits.join(",")));
        // The hit count shown equals the number of lines in the found list.
        QCOMPARE(find.LabelHits->text(), QString::number(hits.size()));
        QVERIFY(captions(browser->listModel()).contains("NEW.TXT"));
    }

    void viewStylesAndBars() {
        TMainForm_FAT browser(tarvik::test::Engine());
        struct Case {
            QAction* menu;
            QAbstractItemView* view;
            QListView::ViewMode mode;
        };
        const Case cases[] = {
            {browser.MenuLargeIcons, browser.ListIcons, QListView::IconMode},
            {browser.MenuSmallIcons, browser.ListIcons, QListView::ListMode},
            {browser.MenuList, browser.ListIcons, QListView::ListMode},
            {browser.MenuDetails, browser.ListView1, QListView::ListMode},
        };
        for (const Case& c : cases) {
            c.menu->trigger();
            QVERIFY(c.menu->isChecked());
            QCOMPARE(browser.currentListView(), c.view);
            if (c.view == browser.ListIcons) QCOMPARE(browser.ListIcons->viewMode(), c.mode);
        }
        // A view button sets the style without moving the menu's tick.
        browser.ButtonViewIcon->click();
        QCOMPARE(browser.currentListView(), static_cast<QAbstractItemView*>(browser.ListIcons));
        QVERIFY(browser.MenuDetails->isChecked());
        // Shown first: a child of a hidden window is never visible, so the bar checks below would
        // pass or fail whatever the toggles did.
        browser.show();
        browser.MenuToolbar->trigger();
        browser.MenuStatusbar->trigger();
        QVERIFY(!browser.Toolbar1->isVisible());
        QVERIFY(!browser.StatusBar1->isVisible());
        browser.MenuToolbar->trigger();
        QVERIFY(browser.Toolbar1->isVisible());
    }

    void helpAndHomePageOpenTheirPages() {
        TMainForm_FAT browser(tarvik::test::Engine());
        opened.clear();
        browser.MenuHelpTopicClick();
        browser.MenuKestruneHomepageClick();
        // Both pages go to the shell-open handler recorded in initTestCase, help first, with the
        // URLs the settings hold.
        QCOMPARE(opened, (std::vector<std::string>{Settings().HelpURL, Settings().HomePageURL}));
    }
};

// QTEST_MAIN makes the QApplication and runs the slots in order.
QTEST_MAIN(FatBrowserTest)
#include "fat_browser_test.moc"
