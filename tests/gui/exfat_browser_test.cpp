// The browser on an exFAT volume (tests/fixtures/exfat-deleted.sh), through the same item
// model as on FAT: the drive dialog lists it by its label, the tree has its four top nodes,
// Root lists the live items and Deleted the deleted files with the folders above them.
#include "BrowserTestSupport.h"
#include "TestEngine.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "exfat/ExfatDrive.h"
#include "ports/SaveTarget.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QApplication>
#include <QTest>

#include <filesystem>

using namespace tarvik;

namespace {

// The save dialog's answer: the folder, with the FAT mode it presets.
struct FixedSaveTarget : SaveTargetDialog {
    std::string folder;
    std::optional<std::uint8_t> preset;
    std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>&, std::uint8_t Preset) override {
        preset = Preset;
        return SaveTarget{folder, Preset};
    }
    Progress* SaveProgress() override { return nullptr; }
};

}  // namespace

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

        // Saved as the FAT browser saves: under Deleted, consecutively.
        auto& list = browser->listModel();
        const int row = int(gone.indexOf("gone-whole.bin"));
        test::TempDir target;
        FixedSaveTarget save;
        save.folder = target.path().string();
        tarvik::test::Engine().SaveTarget = &save;
        list.Item(std::size_t(row))->SetSelected(true);
        browser->MenuSaveToClick();
        tarvik::test::Engine().SaveTarget = nullptr;
        QCOMPARE(save.preset.value_or(9), std::uint8_t(0));
        const auto saved = target.path() / "gone-whole.bin";
        QVERIFY(std::filesystem::exists(saved));
        QCOMPARE(std::filesystem::file_size(saved), std::uintmax_t(50000));
        QVERIFY(dialogs.messages.empty());
    }
};

QTEST_MAIN(ExfatBrowserTest)
#include "exfat_browser_test.moc"
