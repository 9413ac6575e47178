// How the hex page copes with a 1 GiB file: the time from loading the file to its first drawn
// window and the stream reads (2048-byte blocks) that took; then the reads and the time per
// move when scrolling line by line, page by page, by dragging the thumb, and with End and
// Home; a check that the lines at chosen MiB boundaries hold that MiB's number; and the time
// the text page takes for its bounded prefix of the same file.
//   hex-viewer-scroll IMAGE   (an image made by tests/bench/fat32-one-gib-file.sh)
#include "diskio/DiskServices.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "platform/DriveMap.h"
#include "ui/fat/THexDump.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TViewerDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace tarvik;

namespace {

struct Moves {
    const char* what;
    int count = 0;
    std::uint64_t reads = 0, maxReads = 0;
    double totalMs = 0, maxMs = 0;
    void add(std::uint64_t r, double ms) {
        ++count;
        reads += r;
        maxReads = std::max(maxReads, r);
        totalMs += ms;
        maxMs = std::max(maxMs, ms);
    }
    void print() const {
        std::printf("%-28s %6d moves: %8llu reads (at most %llu per move), %.3f ms per move, at most %.2f ms\n", what,
                    count, static_cast<unsigned long long>(reads), static_cast<unsigned long long>(maxReads),
                    count ? totalMs / count : 0.0, maxMs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hex-viewer-scroll IMAGE\n");
        return 2;
    }
    EngineContext engine;
    std::string error;
    if (!DisksOf(engine).Map().attachImage(argv[1], &error)) {
        std::fprintf(stderr, "hex-viewer-scroll: %s\n", error.c_str());
        return 2;
    }
    ui::TMainForm_FAT browser(engine);
    browser.DevicesPending = false;
    browser.ScanDevices();
    int index = -1;
    for (int i = 0; i < browser.Drives.Count(); ++i)
        if (browser.Drives.Items(i)->Name.rfind("HEXBENCH", 0) == 0) index = i;
    if (index < 0) {
        std::fprintf(stderr, "hex-viewer-scroll: no drive labelled HEXBENCH\n");
        return 2;
    }
    browser.OpenDrive(index, 1, true);
    browser.ShowFolder(browser.RootNode);
    TFATFile* file = nullptr;
    for (std::size_t i = 0; i < browser.listModel().Count(); ++i)
        if (browser.listModel().Item(i)->Caption() == "HUGE.BIN")
            file = dynamic_cast<TFATFile*>(browser.listModel().Item(i)->Data());
    auto* drive = dynamic_cast<TFATdrive*>(browser.CurrentDrive);
    if (!file || !drive) {
        std::fprintf(stderr, "hex-viewer-scroll: no HUGE.BIN in the root folder\n");
        return 2;
    }

    ui::TViewerDialog& viewer = browser.viewerDialog();
    ui::THexDump& dump = *viewer.HexDump1;
    HexDumpLayout& hex = dump.Paging();
    QElapsedTimer clock;
    clock.start();
    viewer.LoadHex(*drive, "HUGE.BIN", TFatMode::Copy(1), file->Size, file->FirstCluster);
    viewer.show();
    QApplication::processEvents();
    dump.viewport()->repaint();
    std::printf("HUGE.BIN: %u bytes, %lld lines of %d bytes, %d lines on screen\n", file->Size,
                static_cast<long long>(hex.LineCount()), hex.BytesPerLine(), hex.VisibleLines());
    std::printf("open and first window drawn: %.2f ms, %llu stream reads\n", clock.nsecsElapsed() / 1e6,
                static_cast<unsigned long long>(hex.BlockReads()));

    auto measure = [&](Moves& moves, const std::function<void()>& move) {
        const std::uint64_t before = hex.BlockReads();
        clock.restart();
        move();
        QApplication::processEvents();  // draws what the move uncovered
        moves.add(hex.BlockReads() - before, clock.nsecsElapsed() / 1e6);
    };
    QScrollBar& bar = *dump.verticalScrollBar();
    Moves lineDown{"line down (scroll bar)"}, lineUp{"line up (scroll bar)"}, keyDown{"Down key"},
        pageDown{"page down (scroll bar)"}, thumb{"thumb dragged"}, end{"End key"}, home{"Home key"};
    for (int i = 0; i < 5000; ++i) measure(lineDown, [&] { bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    for (int i = 0; i < 5000; ++i) measure(lineUp, [&] { bar.triggerAction(QAbstractSlider::SliderSingleStepSub); });
    auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&dump, &press);
    };
    for (int i = 0; i < 5000; ++i) measure(keyDown, [&] { key(Qt::Key_Down); });
    for (int i = 0; i < 2000; ++i) measure(pageDown, [&] { bar.triggerAction(QAbstractSlider::SliderPageStepAdd); });
    std::mt19937 rng(16);
    for (int i = 0; i < 500; ++i)
        measure(thumb, [&] {
            bar.setSliderPosition(int(rng() % kHexScrollSteps));
            bar.triggerAction(QAbstractSlider::SliderMove);
        });
    for (int i = 0; i < 20; ++i) {
        measure(end, [&] { key(Qt::Key_End); });
        measure(home, [&] { key(Qt::Key_Home); });
    }
    for (const Moves* m : {&lineDown, &lineUp, &keyDown, &pageDown, &thumb, &end, &home}) m->print();

    // Each MiB begins with its number: the line there shows it.
    int wrong = 0;
    for (std::uint64_t mib : {0ull, 1ull, 511ull, 512ull, 1000ull, 1023ull}) {
        const std::int64_t line = std::int64_t(mib << 20) / hex.BytesPerLine();
        const HexLine bytes = hex.Line(line);
        std::uint64_t number = 0;
        for (int i = 7; i >= 0; --i) number = (number << 8) | bytes.bytes[i];
        if (number != mib || !bytes.readable[0]) ++wrong;
    }
    std::printf("content at six MiB boundaries: %s\n", wrong == 0 ? "right" : "WRONG");

    // The text page of the same file: its first kViewerTextLimit bytes only.
    clock.restart();
    viewer.LoadText(*drive, "HUGE.BIN", TFatMode::Copy(1), file->Size, file->FirstCluster);
    QApplication::processEvents();
    viewer.RichEdit1->viewport()->repaint();
    std::printf("text page: first %u bytes loaded and drawn in %.0f ms\n", ui::kViewerTextLimit,
                clock.nsecsElapsed() / 1e6);
    viewer.hide();
    viewer.CloseStream();
    return wrong == 0 ? 0 : 1;
}
