// Renders the program's windows in chosen states to PNG files, for a person to look at:
//   tarvik-screenshots OUTDIR NTFS-IMAGE-WITH-DELETED-FILES
// Runs on any Qt platform (offscreen too); the windows are drawn exactly as on screen.
#include "app/core/Settings.h"
#include "platform/DriveMap.h"
#include "ui/TAboutDialog.h"
#include "ui/TStatusDialog.h"
#include "ui/ntfs/NtfsRunFlags.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

#include <cstdio>

using namespace tarvik;

namespace {
void save(QWidget& window, const QString& file) {
    window.show();
    QApplication::processEvents();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvik-screenshots OUTDIR NTFS-IMAGE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    SetShellOpenHandler([](const std::string&) {});
    platform::DriveMap map;
    std::string error;
    if (!map.attachImage(argv[2], &error)) {
        std::fprintf(stderr, "tarvik-screenshots: %s\n", error.c_str());
        return 2;
    }
    ui::TMainForm form(map);
    form.setSavePath(QDir::tempPath());
    form.DriveList->setCurrentRow(0);
    form.btnScan->click();
    while (ui::Scanning) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    QApplication::processEvents();
    form.foundFiles().setChecked(1, true);
    form.foundFiles().setChecked(2, true);
    save(form, out + "/ntfs-window-scanned.png");

    ui::TAboutDialog about(&form);
    save(about, out + "/about-dialog.png");

    ui::TStatusDialog status;
    status.Maximum = 1000;
    status.Setup("Saving files", "Saving to " + QDir::tempPath().toStdString(), "photos/holiday-0042.jpg",
                 "12 of 345 files", "", true, true);
    status.Show();
    status.StepIt();
    save(status, out + "/progress-dialog.png");
    return 0;
}
