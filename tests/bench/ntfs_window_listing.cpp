// How fast the NTFS window lists found files, and how responsive it stays meanwhile:
//   ntfs-window-listing IMAGE
//   ntfs-window-listing --rows N
// Scans IMAGE through the real window (offscreen works) and prints the files listed per
// second and the longest pause of the window's event loop, seen by a 10 ms timer. With
// --rows, a worker hands N made-up rows to the window in batches of 500, the way the scan
// does, to show the listing alone at sizes no test volume holds.
#include "app/core/Settings.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/ntfs/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tarvik;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ntfs-window-listing IMAGE | --rows N\n");
        return 2;
    }
    const bool synthetic = std::string(argv[1]) == "--rows" && argc > 2;
    platform::DriveMap map;
    std::string error;
    if (!synthetic && !map.attachImage(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    EngineContext engine;
    ui::TMainForm form(engine, map);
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
    if (synthetic) {
        const long total = std::atol(argv[2]);
        form.Scanning = true;
        form.startWorker([&form, total] {
            for (long first = 0; first < total; first += 500) {
                std::vector<ui::FoundRow> rows;
                for (long i = first; i < std::min(total, first + 500); ++i) {
                    ui::FoundRow r;
                    r.caption = "0x" + QString::number(0x400 * i, 16).toUpper();
                    r.name = QString("file-%1.txt").arg(i);
                    r.type = ".txt";
                    r.size = QString::number(i);
                    r.created = r.modified = "16/12/2026 08:42:30";
                    rows.push_back(r);
                }
                form.onWindowThread([&] { form.foundFiles().append(std::move(rows)); });
            }
            form.Scanning = false;
        });
    } else {
        form.btnScan->click();
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!form.Scanning) app.quit();
    });
    poll.start(1);
    app.exec();
    const double seconds = clock.elapsed() / 1000.0;
    const int rows = form.foundFiles().count();
    std::printf("listed %d files in %.3f s: %.0f files/s; longest event-loop pause %lld ms\n", rows, seconds,
                rows / seconds, static_cast<long long>(longestPause));
    return 0;
}
