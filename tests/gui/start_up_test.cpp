// The desktop program's start: its command line run as a process (--help, -h and --version
// print and end without a window, an unknown option is refused), and the browser's error box
// for a failure while it starts.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "app/core/Settings.h"
#include "platform/Registry.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <stdexcept>

using namespace tarvik;
using namespace tarvik::ui;

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run runProgram(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(TARVIK_GUI_PATH, args);
    Run run;
    // A window would wait for the user: the program must end by itself.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A log that fails on the browser's first line, as a sink that cannot take it would.
struct FailingLog : LogSink {
    void Add(const std::string& line) override {
        if (line == "application started") throw std::runtime_error("the log cannot be written");
    }
};

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;

private slots:
    void initTestCase() {
        qputenv("TARVIK_CONFIG_DIR", QByteArray::fromStdString(config.path().string()));
        LoadSettings(platform::systemRegistry());
        tarvik::test::Engine().Dialogs = &dialogs;
    }

    void helpAndVersionPrintWithoutAWindow() {
        for (const char* flag : {"--help", "-h"}) {
            const Run run = runProgram({flag});
            QCOMPARE(run.code, 0);
            QVERIFY2(run.out.startsWith("Usage: tarvik [DEBUG] [IMAGE...]\n"), qPrintable(run.out));
            QVERIFY(run.out.contains("--version"));
            QVERIFY(run.err.isEmpty());
        }
        // Also behind DEBUG and an image, which are not opened then.
        const Run version = runProgram({"DEBUG", "/nonexistent/disk.img", "--version"});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QString("tarvik " TARVIK_VERSION "\n"));
    }

    void anUnknownOptionIsRefused() {
        const Run run = runProgram({"DEBUG", "--bogus", "disk.img"});
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
        // Qt may warn about the test's runtime folder first; the refusal ends the output.
        QVERIFY2(run.err.endsWith(QString("tarvik: unknown option '--bogus'\nTry 'tarvik --help' for more information.\n")),
                 qPrintable(run.err));
    }

    void aFailureWhileStartingIsShownAndTheWindowStillOpens() {
        FailingLog log;
        tarvik::test::Engine().LogLines = &log;
        dialogs.messages.clear();
        TMainForm_FAT browser(tarvik::test::Engine());
        tarvik::test::Engine().LogLines = nullptr;
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QCOMPARE(dialogs.messages[0],
                 std::string("An exception has occured while starting application:\nthe log cannot be written"));
        // Drive selection still works.
        QCOMPARE(browser.Mode, 1);
        QVERIFY(browser.MenuDrive->isEnabled());
        browser.show();
        QVERIFY(browser.isVisible());
    }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
