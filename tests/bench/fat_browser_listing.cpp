// How long the FAT browser takes to show a folder of 10,000 files, and how long the window
// goes without handling events meanwhile:
//   fat-browser-listing IMAGE   (an image made by tests/fixtures/fat16-wide-folder.sh)
#include "diskio/DiskServices.h"
#include "platform/DriveMap.h"
#include "ui/fat/TMainForm_FAT.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

using namespace tarvik;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fat-browser-listing IMAGE\n");
        return 2;
    }
    EngineContext engine;
    std::string error;
    if (!DisksOf(engine).Map().attachImage(argv[1], &error)) {
        std::fprintf(stderr, "fat-browser-listing: %s\n", error.c_str());
        return 2;
    }
    ui::TMainForm_FAT browser(engine);
    browser.show();
    browser.DevicesPending = false;

    // A timer that should fire every 10 ms: the longest gap between two firings is the
    // longest time the window could not react.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ticker.start(10);
    sinceTick.start();
    QElapsedTimer scan;
    scan.start();
    browser.ScanDevices();
    const qint64 scanMs = scan.elapsed();
    const qint64 scanGap = std::max(longestGap, sinceTick.elapsed());
    ticker.stop();
    int index = -1;
    for (int i = 0; i < browser.Drives.Count(); ++i)
        if (browser.Drives.Items(i)->Name.rfind("WIDE", 0) == 0) index = i;
    if (index < 0) {
        std::fprintf(stderr, "fat-browser-listing: no drive labelled WIDE\n");
        return 2;
    }
    browser.OpenDrive(index, 1, true);
    browser.TreeView->setCurrentItem(browser.RootNode);
    QApplication::processEvents();
    browser.ShowFolder(browser.RootNode);
    browser.RootNode->setExpanded(true);
    ui::TreeNodeItem* wide = ui::nodeOf(browser.RootNode->child(0));
    if (!wide) return 2;

    for (int run = 0; run < 3; ++run) {
        browser.ShowFolder(browser.RootNode);
        QApplication::processEvents();
        ticker.start(10);
        sinceTick.start();
        longestGap = 0;
        QElapsedTimer fill;
        fill.start();
        browser.ShowFolder(wide);  // reads the folder, fills and sorts the list
        const qint64 fillMs = fill.elapsed();
        QApplication::processEvents();  // the views lay out and paint the new rows
        const qint64 shownMs = fill.elapsed();
        longestGap = std::max(longestGap, sinceTick.elapsed());
        ticker.stop();
        std::printf("run %d: %zu rows, filled in %lld ms, shown in %lld ms, longest event gap %lld ms\n", run,
                    browser.listModel().Count(), static_cast<long long>(fillMs), static_cast<long long>(shownMs),
                    static_cast<long long>(longestGap));
    }
    std::printf("device scan: %lld ms, longest event gap %lld ms\n", static_cast<long long>(scanMs),
                static_cast<long long>(scanGap));
    return 0;
}
