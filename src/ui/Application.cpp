#include "diskio/DiskServices.h"
#include "ui/Application.h"

#include "app/core/Settings.h"
#include "app/core/StartArguments.h"
#include "diskio/Helpers.h"
#include "platform/DriveMap.h"
#include "ports/Log.h"
#include "ports/EngineContext.h"
#include "ui/TAboutDialog.h"
#include "ui/TDebugBox.h"
#include "ui/ports/QtReadErrorPrompt.h"
#include "ui/ports/QtLostData.h"
#include "ui/ports/QtSaveTarget.h"
#include "ui/ports/QtUserDialogs.h"
#include "ui/fat/TFindDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TWelcomeDialog.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tarvik::ui {

namespace {

// The desktop's handler of the program's shell-open service, installed while the object lives
// (the QApplication's life) and taken out again with it.
struct DesktopServices {
    DesktopServices();
    ~DesktopServices() { SetShellOpenHandler({}); }
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;
};

DesktopServices::DesktopServices() {
    SetShellOpenHandler([](const std::string& target) {
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
    });
}

// The desktop's name of a file type, from its MIME database.
std::string MimeTypeName(std::string_view name, bool folder) {
    static const QMimeDatabase mime;
    const QMimeType type = folder ? mime.mimeTypeForName("inode/directory")
                                  : mime.mimeTypeForFile(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                                         QMimeDatabase::MatchExtension);
    // The database's generic answer says less than the engine's "XYZ File".
    if (!type.isValid() || type.isDefault()) return std::string();
    return type.comment().toStdString();
}

}  // namespace

int RunApplication(int argc, char** argv) {
    // Help and version are printed before the toolkit starts: no display is needed for them.
    const auto argumentsOf = [](const QStringList& list) {
        std::vector<std::string> out;
        for (const QString& a : list) out.push_back(a.toStdString());
        return out;
    };
    const StartArguments early = ParseStartArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (early.action == StartArguments::Action::Help) {
        std::cout << StartHelpText();
        return 0;
    }
    if (early.action == StartArguments::Action::Version) {
        std::cout << "tarvik " << TARVIK_VERSION << "\n";
        return 0;
    }
    QApplication app(argc, argv);
    // The toolkit has taken its own options out of the arguments; what looks like an option
    // now is none of the program's.
    const StartArguments start = ParseStartArguments(argumentsOf(QApplication::arguments().mid(1)));
    if (start.action == StartArguments::Action::Refuse) {
        std::cerr << RefusedOptionText(start.refused);
        return 2;
    }
    QApplication::setApplicationName(kProductName);
    QApplication::setApplicationDisplayName(kProductName);
    QApplication::setWindowIcon(QIcon(":/icons/tarvik.png"));

    LoadSettings(platform::systemRegistry());
    const DesktopServices desktop;

    // The engine context of the desktop program: the windows below fill in its ports.
    EngineContext engine;
    engine.Pump = [] { QApplication::processEvents(); };
    engine.ShellTypeNames = MimeTypeName;

    const bool debug = start.debug;
    QStringList problems;
    platform::DriveMap& drives = DisksOf(engine).Map();
    for (const std::string& image : start.images) {
        std::string error;
        if (!drives.attachImage(image, &error)) {
            std::cerr << "tarvik: " << error << "\n";
            problems << QString::fromStdString(error);
        }
    }

    // One instance of each window, kept for the whole run; the NTFS window is the main one.
    TMainForm mainForm(engine, drives);
    TAboutDialog about(&mainForm);
    TDebugBox debugBox;
    mainForm.setAboutDialog(&about);
    engine.LogLines = &debugBox;
    QtReadErrorPrompt readErrors;  // a failed sector read asks: Abort, Retry or Ignore
    engine.Prompt = &readErrors;
    QtUserDialogs dialogs(&mainForm);  // the engine's own message boxes
    engine.Dialogs = &dialogs;
    if (debug) debugBox.setVisible(true);
    // The FAT browser, created after the log and the dialogs so its start-up messages reach them.
    TMainForm_FAT browser(engine, &mainForm);
    browser.setWindowFlag(Qt::Window);
    browser.setAboutDialog(&about);
    mainForm.setFatBrowser([&browser] { browser.showModal(); });
    QtSaveTarget saveTarget(&browser, &browser.progressDialog(), &engine);
    engine.SaveTarget = &saveTarget;
    QtLostData lostData(&browser, browser.Options, &engine);  // the cluster dialog of "Find lost data"
    engine.LostData = &lostData;
    TFindDialog find(&browser);
    engine.Find = &find;
    TWelcomeDialog welcome(browser);
    browser.FirstActivation = [&welcome] { welcome.ShowWelcome(); };

    mainForm.show();
    if (!problems.isEmpty())
        QMessageBox::warning(&mainForm, kProductName, "Some images could not be opened:\n" + problems.join("\n"));
    const int code = app.exec();
    // Closing the main window ends the program at once, without waiting for a scan or a
    // recovery to reach its next record or file.
    if (mainForm.Scanning || mainForm.Recovering) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace tarvik::ui
