// The find dialog on a real FAT16 image (mkfs.fat and mtools) with a lost file added to the
// Lost folder as the lost-data search adds its finds: masks that match deleted, lost and
// live items, the mask rules, the hit list that keeps its last five lines in view, the
// browser's Searched folder, and Cancel before and during the search.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ports/FindDialog.h"
#include "ports/Log.h"
#include "ui/fat/TFindDialog.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace tarvik;
using namespace tarvik::ui;
using tarvik::test::captions;
using tarvik::test::whenShown;

namespace {

QStringList hitsOf(const TFindDialog& dialog) {
    QStringList out;
    for (int i = 0; i < dialog.ListBoxFound->count(); ++i) out << dialog.ListBoxFound->item(i)->text();
    return out;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// A lost file in the Lost folder, made as the lost-data search makes its finds: it starts
// at the first cluster of a live file and takes its size.
void addLostFile(TCustomDrive& drive, const std::string& name, const TFATFile& like) {
    TCustomDirectory& lost = *drive.LostFolder;
    if (!lost.Children) lost.Children = std::make_shared<TItemList>();
    auto file = std::make_unique<TFATFile>();
    file->Name = name;
    file->Drive = &drive;
    file->Parent = &lost;
    file->ItemFlags = kItemLost;
    file->FirstCluster = like.FirstCluster;
    file->Size = like.Size;
    lost.Children->push_back(std::move(file));
}

}  // namespace

class FatFindDialogTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    std::filesystem::path image;
    test::RecordingDialogs dialogs;

    // The browser on the fixture drive, with a lost file and its own find dialog.
    struct Session {
        std::unique_ptr<TMainForm_FAT> browser;
        std::unique_ptr<TFindDialog> find;
    };
    Session open() {
        Session s;
        s.browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        s.browser->show();
        s.browser->DevicesPending = false;
        if (!s.browser->ScanDevices()) return s;
        test::answerDriveDialog(*s.browser, "BROWSER");
        s.browser->MenuDriveClick();
        s.find = std::make_unique<TFindDialog>(s.browser.get());
        tarvik::test::Engine().Find = s.find.get();
        if (!s.browser->CurrentDrive || !s.browser->RootNode) return s;
        test::selectNode(*s.browser, s.browser->RootNode);
        auto& list = s.browser->listModel();
        const int row = int(captions(list).indexOf("NEW.TXT"));
        if (row >= 0)
            if (auto* live = dynamic_cast<TFATFile*>(list.Item(std::size_t(row))->Data()))
                addLostFile(*s.browser->CurrentDrive, "LOSTDATA.BIN", *live);
        return s;
    }

    // Types the mask, starts, and lets the search run to its end.
    static void findWith(Session& s, const QString& mask) {
        TFindDialog& find = *s.find;
        whenShown(find, [&find, mask] {
            find.EditName->setText(mask);
            QTest::mouseClick(find.ButtonStart, Qt::LeftButton);
        }, true);
        s.browser->MenuFindClick();
    }

private slots:
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        SetShellOpenHandler([](const std::string&) {});
        LoadSettings(platform::systemRegistry());
        tarvik::test::Engine().Dialogs = &dialogs;
        tarvik::test::Engine().Pump = [] { QApplication::processEvents(); };
        std::string why;
        image = test::fixtureImage("fat16-browser", &why);
        if (image.empty()) QSKIP(why.c_str());
        std::string error;
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &error), error.c_str());
    }

    void cleanupTestCase() {
        tarvik::test::Engine().Find = nullptr;
        tarvik::test::Engine().Pump = nullptr;
    }

    void masksFindDeletedLostAndLiveItems() {
        Session s = open();
        QVERIFY(s.browser && s.find && s.browser->SearchedNode);
        QCOMPARE(s.find->windowTitle(), QString("Find"));
        struct Case {
            QString typed;
            std::string mask;
            QStringList hits;
        };
        const Case cases[] = {
            {"ONE", "*ONE*", {"_ONE.TXT"}},                    // a deleted file
            {"rash", "*rash*", {"_RASH"}},                     // a deleted folder, any letter case
            {"lostdata.bin", "lostdata.bin", {"LOSTDATA.BIN"}},  // the lost file
            {"DOC", "*DOC*", {"DOCS"}},                        // a live folder
            {"*.txt", "*.txt", {"INSIDE.TXT", "NEW.TXT", "OLD.TXT", "_ONE.TXT", "_OST.TXT"}},
            {"*.XYZ", "*.XYZ", {}},
        };
        for (const Case& c : cases) {
            findWith(s, c.typed);
            QCOMPARE(s.find->Mask(), c.mask);
            QCOMPARE(sorted(hitsOf(*s.find)), c.hits);
            QCOMPARE(s.find->LabelHits->text(), c.hits.isEmpty() ? QString() : QString::number(c.hits.size()));
            QVERIFY(!s.find->isVisible());  // the search hides it at its end
            // The browser shows the Searched folder with copies of the matches.
            QCOMPARE(static_cast<QTreeWidgetItem*>(s.browser->CurrentNode), s.browser->SearchedNode);
            QCOMPARE(sorted(captions(s.browser->listModel())), c.hits);
            QCOMPARE(s.browser->CurrentDrive->SearchedFolder->Children->size(), std::size_t(c.hits.size()));
        }
        // The Searched copies keep what they were: the deleted file stays deleted, the lost
        // one lost, and they point at the same clusters.
        findWith(s, "lostdata");
        const auto& searched = *s.browser->CurrentDrive->SearchedFolder->Children;
        QCOMPARE(searched.size(), std::size_t(1));
        auto* lost = dynamic_cast<TFATFile*>(searched[0].get());
        QVERIFY(lost && (lost->ItemFlags & kItemLost));
        QCOMPARE(lost->Parent, s.browser->CurrentDrive->SearchedFolder.get());
        // The mask text stays for the next run.
        QCOMPARE(s.find->EditName->text(), QString("lostdata"));
    }

    void anEmptyMaskFindsEverythingAndTheListShowsTheLastFiveHits() {
        Session s = open();
        QVERIFY(s.browser && s.find);
        findWith(s, "");
        QCOMPARE(s.find->Mask(), std::string("*"));
        const QStringList hits = hitsOf(*s.find);
        QVERIFY2(hits.size() > 5, qPrintable(hits.join(",")));
        for (const char* name : {"OLD.TXT", "DOCS", "INSIDE.TXT", "_ONE.TXT", "_RASH", "LOSTDATA.BIN"})
            QVERIFY2(hits.contains(name), name);
        QCOMPARE(s.find->LabelHits->text(), QString::number(hits.size()));
        QCOMPARE(s.find->TopIndex(), int(hits.size()) - 5);
    }

    void theHitListScrollsFromTheSixthHitOn() {
        TFindDialog dialog;
        dialog.show();
        const struct {
            int hits, top;
        } cases[] = {{1, 0}, {5, 0}, {6, 1}, {9, 4}};
        for (const auto& c : cases) {
            dialog.ListBoxFound->clear();
            for (int i = 1; i <= c.hits; ++i) dialog.AddHit({"HIT" + std::to_string(i), "", nullptr, false});
            QCOMPARE(dialog.TopIndex(), c.top);
            QCOMPARE(dialog.LabelHits->text(), QString::number(c.hits));
            QCOMPARE(dialog.ListBoxFound->item(dialog.TopIndex())->text(), QString("HIT%1").arg(c.top + 1));
        }
    }

    void cancelBeforeTheStartKeepsTheEarlierResults() {
        Session s = open();
        QVERIFY(s.browser && s.find);
        findWith(s, "*.TXT");
        const std::size_t earlier = s.browser->CurrentDrive->SearchedFolder->Children->size();
        QVERIFY(earlier > 0);
        // Cancel, Escape, the close box, a hide: each ends the wait without a search.
        const std::function<void(TFindDialog&)> ways[] = {
            [](TFindDialog& f) { QTest::mouseClick(f.ButtonCancel, Qt::LeftButton); },
            [](TFindDialog& f) { QTest::keyClick(f.EditName, Qt::Key_Escape); },
            [](TFindDialog& f) { f.close(); },
            [](TFindDialog& f) { f.hide(); },  // hidden from outside, as with its browser
        };
        for (const auto& cancel : ways) {
            TFindDialog& find = *s.find;
            bool emptied = false;
            whenShown(find, [&] {
                emptied = find.ListBoxFound->count() == 0 && find.LabelHits->text().isEmpty();
                QCOMPARE(find.EditName->text(), QString("*.TXT"));  // the last mask, ready again
                QVERIFY(find.EditName->isEnabled() && find.ButtonStart->isEnabled());
                cancel(find);
            }, true);
            s.browser->MenuFindClick();
            QVERIFY(emptied);
            QVERIFY(!find.isVisible());
            QVERIFY(find.Cancelled());
            QVERIFY(!find.Started);
            QCOMPARE(s.browser->CurrentDrive->SearchedFolder->Children->size(), earlier);
            QCOMPARE(s.browser->SearchedNode->childCount(), 0);
        }
    }

    void cancelDuringTheSearchKeepsTheHitsSoFar() {
        Session s = open();
        QVERIFY(s.browser && s.find);
        TFindDialog& find = *s.find;
        bool searchingState = false;
        QString scanning;
        // The user presses Cancel as soon as the first hit shows.
        auto connection = connect(find.ListBoxFound->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            searchingState = !find.EditName->isEnabled() && !find.ButtonStart->isEnabled() && find.isVisible();
            scanning = find.LabelScanning->text();
            QTest::mouseClick(find.ButtonCancel, Qt::LeftButton);
        });
        findWith(s, "");
        disconnect(connection);
        QVERIFY(searchingState);
        QVERIFY(!scanning.isEmpty());
        QCOMPARE(find.ListBoxFound->count(), 1);
        QVERIFY(!find.isVisible());
        QCOMPARE(s.browser->CurrentDrive->SearchedFolder->Children->size(), std::size_t(1));
        QCOMPARE(static_cast<QTreeWidgetItem*>(s.browser->CurrentNode), s.browser->SearchedNode);
        QCOMPARE(captions(s.browser->listModel()), QStringList{find.ListBoxFound->item(0)->text()});
    }

    void aSecondFindWhileOneRunsDoesNotStart() {
        TFindDialog dialog;
        bool nested = true;
        whenShown(dialog, [&] {
            nested = dialog.Execute();
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
        }, true);
        QVERIFY(!dialog.Execute());
        QVERIFY(!nested);
    }
};

QTEST_MAIN(FatFindDialogTest)
#include "fat_find_dialog_test.moc"
