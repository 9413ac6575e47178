// Scanning and recovering a real NTFS volume (made by mkntfs, filled and emptied through
// ntfs-3g) through the NTFS window: the facts, the list, the states of the buttons, the two
// naming options, stopping a scan and a recovery, the one message that ends a recovery,
// and "Select all deleted files" over a second scan.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "platform/DriveMap.h"
#include "ports/Log.h"
#include "ports/ScopedPort.h"
#include "ui/ntfs/TMainForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <map>

#include <sys/stat.h>

using namespace tarvik;
using namespace tarvik::ui;

namespace {
// The sink keeps every log line, so a test can look up exact lines after a recovery.
struct LogLines : LogSink {
    std::vector<std::string> lines;
    void Add(const std::string& line) override { lines.push_back(line); }
};
}  // namespace

class NtfsRecoveryTest : public QObject {
    Q_OBJECT
    std::filesystem::path image, expected;
    // These are read from the fixture's deleted.tsv, with the name before the first tab and the
    // size text after it. Scans and recoveries are checked against them.
    std::map<QString, QString> expectedSizes;  // name -> size text
    std::unique_ptr<platform::DriveMap> map;
    test::RecordingDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    // Scanning must already be set when the click returns, and the wait allows up to 60 seconds
    // for it to clear. processEvents then delivers the window's pending updates before the caller
    // reads the list.
    void scan() {
        form->DriveList->setCurrentRow(0);
        QTest::mouseClick(form->btnScan, Qt::LeftButton);
        QVERIFY(form->Scanning);
        QTRY_VERIFY_WITH_TIMEOUT(!form->Scanning, 60000);
        QCoreApplication::processEvents();
    }

    void recover(const std::filesystem::path& folder) {
        form->setSavePath(QString::fromStdString(folder.string()));
        QTest::mouseClick(form->btnRecover, Qt::LeftButton);
        // The wait is for Recovering to clear. processEvents then lets the final message and
        // button states arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Recovering, 60000);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        std::string why;
        image = test::fixtureImage("ntfs-deleted-files", &why);
        if (image.empty()) QSKIP(why.c_str());
        expected = image.parent_path() / "ntfs-deleted-files.expected";
        std::ifstream tsv(expected / "deleted.tsv");
        std::string line;
        while (std::getline(tsv, line)) {
            const auto tab = line.find('\t');
            expectedSizes[QString::fromStdString(line.substr(0, tab))] = QString::fromStdString(line.substr(tab + 1));
        }
        // An empty map would mean deleted.tsv was not read, and every later comparison would pass
        // vacuously.
        QVERIFY(!expectedSizes.empty());
        map = std::make_unique<platform::DriveMap>();
        std::string error;
        QVERIFY(map->attachImage(image.string(), &error));
        // The form shares the engine but gets its own drive map and the recording dialogs, so its
        // messages can be compared exactly.
        form = std::make_unique<TMainForm>(tarvik::test::Engine(), *map, &dialogs);
    }

    void cleanupTestCase() { form.reset(); }

    void scanListsTheDeletedFilesAndTheFacts() {
        // The hash taken before the scan and compared at the end proves that scanning writes
        // nothing to the image.
        const auto hashBefore = test::fileHash(image);
        scan();
        auto& model = form->foundFiles();
        std::map<QString, QString> listed;
        for (int i = 0; i < model.count(); ++i) {
            listed[model.row(i).name] = model.row(i).size;
            // Each row's caption starts with "0x", and each row has a modification time.
            QVERIFY(model.row(i).caption.startsWith("0x"));
            QVERIFY(!model.row(i).modified.isEmpty());
        }
        QCOMPARE(listed, expectedSizes);
        // The count label uses a full-width colon and must equal the number of rows.
        QCOMPARE(form->DeleteFileCount->text(), QString::fromUtf8("Deleted files：%1").arg(model.count()));
        QVERIFY(form->DriveName->text() == "File name: Deleted files");
        QVERIFY(form->DriveSize->text().startsWith("Size : ") && form->DriveSize->text().endsWith(" Byte"));
        QVERIFY(form->DriveMFTLocation->text().startsWith("MFT place : 0x"));
        QVERIFY(form->DriveMFTSize->text().endsWith(QString::fromUtf8(" 字节")));
        QVERIFY(form->DriveMFTRecordsCount->text().startsWith("Files : "));
        QCOMPARE(form->btnScan->text(), QString("Start scan..."));
        QVERIFY(form->btnRecover->isEnabled());
        // When the scan ends, the progress bar is at its maximum.
        QCOMPARE(form->PB->value(), form->PB->maximum());
        QCOMPARE(test::fileHash(image), hashBefore);
    }

    void recoveryUnderOwnNamesGivesTheOriginalBytes() {
        test::TempDir out;
        const auto hashBefore = test::fileHash(image);
        form->rb1->setChecked(true);
        // Unchecking first and then clicking turns the box on through a click. setChecked alone
        // does not emit clicked.
        form->CheckBox1->setChecked(false);
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        dialogs.messages.clear();
        recover(out.path());
        // The whole recovery ends in exactly one message, with the counts and the save folder.
        QCOMPARE(dialogs.messages, (std::vector<std::string>{
                                       "Recovery finished: " + std::to_string(expectedSizes.size()) +
                                       " files written, 0 skipped, 0 failed.\nSave folder: " + out.path().string()}));
        struct stat image_ {};
        QCOMPARE(::stat(image.c_str(), &image_), 0);
        for (const auto& [name, size] : expectedSizes) {
            // The file has the time its record holds, from before the image was last written,
            // not the time of the recovery.
            struct stat st {};
            QCOMPARE(::stat((out / name.toStdString()).c_str(), &st), 0);
            // A file recovered under its own name carries the time held in its record, which is no
            // later than the image's own modification time.
            QVERIFY2(st.st_mtime <= image_.st_mtime, qPrintable(name));
            const auto original = test::readFile(expected / name.toStdString());
            const auto recovered = test::readFile(out / name.toStdString());
            QVERIFY2(recovered == original, qPrintable(name));
        }
        QCOMPARE(form->btnRecover->text(), QString("Recovery"));
        QVERIFY(form->btnScan->isEnabled());
        QCOMPARE(test::fileHash(image), hashBefore);
    }

    void recoveryAsNumberedFilesUsesTheListIndex() {
        test::TempDir out;
        auto& model = form->foundFiles();
        // Only rows 0 and 3 are checked, so exactly two numbered files must appear.
        model.setAllChecked(false);
        model.setChecked(0, true);
        model.setChecked(3, true);
        form->rb2->setChecked(true);
        recover(out.path());
        QVERIFY(std::filesystem::exists(out / "File_0"));
        QVERIFY(std::filesystem::exists(out / "File_3"));
        QCOMPARE(std::distance(std::filesystem::directory_iterator(out.path()), {}), 2);
        // The size column holds the plain byte count, so it equals the recovered file's size.
        QCOMPARE(QString::number(std::filesystem::file_size(out / "File_3")), model.row(3).size);
        // Own names are restored for the slots that follow.
        form->rb1->setChecked(true);
    }

    void aRecoveryThatCannotWriteSaysSoOnce() {
        dialogs.messages.clear();
        form->foundFiles().setAllChecked(true);
        // The folder does not exist, so every checked file fails. Even so, exactly one message
        // must report it.
        recover("/nonexistent/tarvik-save-folder");
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        const QString text = QString::fromStdString(dialogs.messages[0]);
        QVERIFY2(text.startsWith(QString("Recovery finished: 0 files written, 0 skipped, %1 failed.\n"
                                         "Save folder: /nonexistent/tarvik-save-folder\n\nCould not be recovered:\n")
                                     .arg(expectedSizes.size())),
                 qPrintable(text));
    }

    // A recovery stopped after its second file, whose first file cannot be written (a folder
    // has its name): one message with the counts, the folder and the failure's reason, and
    // the reasons in the log.
    void theSummaryCountsWrittenSkippedAndFailedFiles() {
        test::TempDir out;
        auto& model = form->foundFiles();
        model.setAllChecked(true);
        form->rb1->setChecked(true);
        const std::string blocked = model.row(0).name.toStdString();
        // A folder with row 0's name makes creating that file fail with the system's message for a
        // directory.
        std::filesystem::create_directory(out / blocked);
        // The recovery stops when the progress bar reaches 2. So row 0 fails, row 1 is written,
        // and the remaining count - 2 rows are skipped.
        const QMetaObject::Connection stopper = connect(form->PB, &QProgressBar::valueChanged, [this](int value) {
            if (value == 2) form->StopRecovery = true;
        });
        LogLines log;
        // The sink is installed only for this scope, so the log lines of this recovery alone are
        // collected.
        const ScopedPort<LogSink> installed(tarvik::test::Engine().LogLines, &log);
        dialogs.messages.clear();
        recover(out.path());
        // The connection is removed so that later recoveries are not stopped at 2.
        disconnect(stopper);
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        const std::string text = dialogs.messages[0];
        const std::string reason = "cannot create " + (out / blocked).string() + ": Is a directory";
        QCOMPARE(text, "Recovery stopped: 1 file written, " + std::to_string(model.count() - 2) +
                           " skipped, 1 failed.\nSave folder: " + out.path().string() +
                           "\n\nThe checked files after the stop were skipped.\n\nCould not be recovered:\n" + blocked +
                           " (" + model.row(0).caption.toStdString() + "): " + reason);
        // Row 1 was written and row 2 was not, which matches the stop after the second file.
        QVERIFY(std::filesystem::exists(out / model.row(1).name.toStdString()));
        QVERIFY(!std::filesystem::exists(out / model.row(2).name.toStdString()));
        const auto logged = [&](const std::string& line) {
            return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
        };
        QVERIFY(logged("Recovery: failed " + blocked + " (" + model.row(0).caption.toStdString() + ") -> " +
                       (out / blocked).string() + ": " + reason));
        QVERIFY(logged("Recovery: " + std::to_string(model.count() - 2) +
                       " checked files skipped: the recovery was stopped"));
    }

    // "Select all deleted files" ticked before a second scan holds for its items: Recovery
    // recovers every one of them.
    void aSecondScanWithSelectAllTickedRecoversEverything() {
        // The box is unchecked and then clicked so that its clicked handler runs. It must stay
        // checked through the scan and tick every new row.
        form->CheckBox1->setChecked(false);
        QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
        QVERIFY(form->CheckBox1->isChecked());
        scan();
        QVERIFY(form->CheckBox1->isChecked());
        // Every row found by the second scan must start out checked.
        QCOMPARE(form->foundFiles().checkedCount(), form->foundFiles().count());
        test::TempDir out;
        dialogs.messages.clear();
        recover(out.path());
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY2(dialogs.messages[0].starts_with("Recovery finished: " + std::to_string(expectedSizes.size()) +
                                                 " files written, 0 skipped, 0 failed."),
                 dialogs.messages[0].c_str());
        for (const auto& [name, size] : expectedSizes)
            QVERIFY2(std::filesystem::exists(out / name.toStdString()), qPrintable(name));
    }

    // An image named like one of its deleted files, recovered into its own folder under the
    // files' own names: the image stays whole, and the message names the refused target.
    void recoveryIntoTheImagesFolderLeavesTheImageWhole() {
        test::TempDir folder;
        // The copy is named note.txt. That is the name of one of its deleted files, so recovering
        // under own names into the same folder would target the image itself.
        const auto copy = folder / "note.txt";
        std::filesystem::copy_file(image, copy);
        const auto hashBefore = test::fileHash(copy);
        platform::DriveMap ownMap;
        std::string error;
        QVERIFY(ownMap.attachImage(copy.string(), &error));
        test::RecordingDialogs ownDialogs;
        // A window of its own, with its own map and dialogs, leaves the shared form and its
        // recorded messages untouched.
        TMainForm window(tarvik::test::Engine(), ownMap, &ownDialogs);
        window.DriveList->setCurrentRow(0);
        QTest::mouseClick(window.btnScan, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Scanning, 60000);
        QCoreApplication::processEvents();
        window.foundFiles().setAllChecked(true);
        window.rb1->setChecked(true);
        window.setSavePath(QString::fromStdString(folder.path().string()));
        QTest::mouseClick(window.btnRecover, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Recovering, 60000);
        QCoreApplication::processEvents();
        // The image's hash must not change, and one message must name the refused target.
        QCOMPARE(test::fileHash(copy), hashBefore);
        QCOMPARE(ownDialogs.messages.size(), std::size_t(1));
        const std::string text = ownDialogs.messages[0];
        QVERIFY2(text.find("cannot create " + copy.string() + ": it is the source being examined") != std::string::npos,
                 text.c_str());
        // The other files are still written, and README is among them.
        QVERIFY(std::filesystem::exists(folder / "README"));
    }

    void stoppingAScanThatIsStartingListsNothing() {
        // Earlier scans left rows in the list, so a count of 0 afterwards shows that the list was
        // cleared.
        QVERIFY(form->foundFiles().count() > 0);
        form->DriveList->setCurrentRow(0);
        // The worker waits for the window to take its first report, so the second click
        // lands while the scan is still starting.
        QTest::mouseClick(form->btnScan, Qt::LeftButton);
        QTest::mouseClick(form->btnScan, Qt::LeftButton);
        // The second click sets StopScan rather than starting a new scan.
        QVERIFY(form->StopScan);
        QTRY_VERIFY_WITH_TIMEOUT(!form->Scanning, 60000);
        QCoreApplication::processEvents();
        QCOMPARE(form->foundFiles().count(), 0);  // cleared as the loop began, stopped at its first record
        QCOMPARE(form->btnScan->text(), QString("Start scan..."));
        // After the stop, the button text and the Recovery button are back in their idle states.
        QVERIFY(form->btnRecover->isEnabled());
    }
};

QTEST_MAIN(NtfsRecoveryTest)
#include "ntfs_recovery_test.moc"
