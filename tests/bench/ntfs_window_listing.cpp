// How fast the NTFS window lists found files, and how responsive it stays meanwhile:
//   ntfs-window-listing IMAGE
// Scans IMAGE through the real window (offscreen works) and prints the files listed per
// second and the longest pause of the window's event loop, seen by a 10 ms timer.
#include "app/core/Settings.h"
#include "platform/DriveMap.h"
#include "ui/ntfs/NtfsRunFlags.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace tarvik;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ntfs-window-listing IMAGE\n");
        return 2;
    }
    platform::DriveMap map;
    std::string error;
    if (!map.attachImage(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    ui::TMainForm form(map);
    form.show();
    form.DriveList->setCurrentRow(0);

    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
    });

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start(10);
    form.btnScan->click();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ui::Scanning) app.quit();
    });
    poll.start(1);
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    const int rows = form.foundFiles().count();
    std::printf("listed %d files in %.3f s: %.0f files/s; longest event-loop pause %lld ms\n", rows, seconds,
                rows / seconds, static_cast<long long>(longestPause));
    return 0;
}
