// Named streams in the NTFS window, on a real volume (tests/fixtures/ntfs-named-streams.sh):
// each stream is a row of its own, "file:stream" with its own size, right after its file,
// and is recovered when its row is checked, beside the file under its saved name.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "platform/DriveMap.h"
#include "ui/ntfs/TMainForm.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <map>

using namespace tarvik;
using namespace tarvik::ui;
namespace fs = std::filesystem;

// The scan runs once in initTestCase, and every slot reads the same list and recovers into its own
// temporary folder.
class NtfsStreamsWindowTest : public QObject {
    Q_OBJECT
    fs::path image, expected;
    std::map<QString, QString> expectedSizes;  // name -> size text
    std::unique_ptr<platform::DriveMap> map;
    test::RecordingDialogs dialogs;
    std::unique_ptr<TMainForm> form;

    // The result is the row whose name matches exactly, or -1 when there is none.
    int rowNamed(const QString& name) {
        auto& model = form->foundFiles();
        for (int i = 0; i < model.count(); ++i)
            if (model.row(i).name == name) return i;
        return -1;
    }

    // Every row is unchecked, then only the named rows are checked and recovered under own names.
    // The result maps each file name in the folder to its size.
    std::map<std::string, std::uintmax_t> recoverOnly(const std::vector<QString>& names, const fs::path& folder) {
        auto& model = form->foundFiles();
        model.setAllChecked(false);
        for (const auto& name : names) model.setChecked(rowNamed(name), true);
        form->rb1->setChecked(true);
        form->setSavePath(QString::fromStdString(folder.string()));
        QTest::mouseClick(form->btnRecover, Qt::LeftButton);
        // The lambda holds the wait because QTRY_VERIFY_WITH_TIMEOUT returns on failure, and this
        // function returns a map.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!form->Recovering, 60000); }();
        QCoreApplication::processEvents();
        std::map<std::string, std::uintmax_t> files;
        for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = e.file_size();
        return files;
    }

private slots:
    void initTestCase() {
        std::string why;
        image = test::fixtureImage("ntfs-named-streams", &why);
        if (image.empty()) QSKIP(why.c_str());
        expected = image.parent_path() / "ntfs-named-streams.expected";
        std::ifstream tsv(expected / "deleted.tsv");
        // Each line is a name, a tab and a size text, the same format the scan's rows must match.
        for (std::string line; std::getline(tsv, line);) {
            const auto tab = line.find('\t');
            expectedSizes[QString::fromStdString(line.substr(0, tab))] = QString::fromStdString(line.substr(tab + 1));
        }
        map = std::make_unique<platform::DriveMap>();
        std::string error;
        QVERIFY(map->attachImage(image.string(), &error));
        form = std::make_unique<TMainForm>(tarvik::test::Engine(), *map, &dialogs);
        form->DriveList->setCurrentRow(0);
        QTest::mouseClick(form->btnScan, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->Scanning, 60000);
        QCoreApplication::processEvents();
    }

    void cleanupTestCase() { form.reset(); }

    void eachStreamIsARowAfterItsFile() {
        auto& model = form->foundFiles();
        std::map<QString, QString> listed;
        for (int i = 0; i < model.count(); ++i) listed[model.row(i).name] = model.row(i).size;
        QCOMPARE(listed, expectedSizes);
        const int file = rowNamed("empty.txt"), stream = rowNamed("empty.txt:hidden");
        // A stream's row comes right after its file's row, and its caption is the same, because
        // both come from one record.
        QCOMPARE(stream, file + 1);
        QCOMPARE(model.row(stream).caption, model.row(file).caption);  // the same record
        // A stream's type comes from its stream name: "hidden" has no dot, so its type is empty,
        // while "Zone.Identifier" gives ".Identifier".
        QCOMPARE(model.row(stream).type, QString());
        QCOMPARE(model.row(rowNamed("report.doc:Zone.Identifier")).type, QString(".Identifier"));
    }

    void aStreamIsRecoveredWhenItsRowIsCheckedAndOnlyThen() {
        test::TempDir alone;
        const auto streamOnly = recoverOnly({"empty.txt:hidden"}, alone.path());
        // The ':' in a stream's name is saved as '_', so "empty.txt:hidden" becomes
        // "empty.txt_hidden". Only that file is written.
        QCOMPARE(streamOnly, (std::map<std::string, std::uintmax_t>{{"empty.txt_hidden", 7000}}));
        QVERIFY(test::readFile(alone / "empty.txt_hidden") == test::readFile(expected / "empty.txt_hidden"));

        test::TempDir fileOnly;
        // A checked file alone brings none of its streams with it.
        QCOMPARE(recoverOnly({"report.doc"}, fileOnly.path()),
                 (std::map<std::string, std::uintmax_t>{{"report.doc", 9000}}));

        test::TempDir both;
        QCOMPARE(recoverOnly({"report.doc", "report.doc:thumbnail", "report.doc:summary"}, both.path()),
                 (std::map<std::string, std::uintmax_t>{
                     {"report.doc", 9000}, {"report.doc_thumbnail", 20000}, {"report.doc_summary", 60}}));
        QVERIFY(test::readFile(both / "report.doc_thumbnail") == test::readFile(expected / "report.doc_thumbnail"));
        // Each of the three recoveries ends with its summary, and nothing failed or was skipped.
        QCOMPARE(dialogs.messages.size(), std::size_t(3));
        for (const auto& m : dialogs.messages)
            QVERIFY2(m.starts_with("Recovery finished: ") && m.find(" 0 skipped, 0 failed.") != std::string::npos, m.c_str());
    }
};

QTEST_MAIN(NtfsStreamsWindowTest)
#include "ntfs_streams_window_test.moc"
