// The desktop program's start: its command line run as a process (--help, -h and --version
// print and end without a window, an unknown option is refused).
#include <QProcess>
#include <QTest>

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

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(run.err, QString("tarvik: unknown option '--bogus'\nTry 'tarvik --help' for more information.\n"));
    }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
