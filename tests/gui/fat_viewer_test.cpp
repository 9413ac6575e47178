// The file viewer on a real FAT16 image (mkfs.fat and mtools, fat16-viewer.sh): a live and a
// deleted file as hex and as text, a fragmented file read through the FAT (and, to show it
// is fragmented, consecutively), keys and the scroll bar of the hex page, an empty file, a
// damaged size and the bounded text page, and Escape closing both pages; and a file of a volume
// of 4,096-byte sectors (fat16-4k-sectors.sh), whose chain runs around a deleted file.
#include "RecordingDialogs.h"
#include "TestEngine.h"
#include "TestSupport.h"

#include "BrowserTestSupport.h"
#include "app/core/Settings.h"
#include "diskio/DiskServices.h"
#include "fat/FatItems.h"
#include "platform/DriveMap.h"
#include "ports/EngineContext.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/THexDump.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TViewerDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace tarvik;
using namespace tarvik::ui;

namespace {

// FRAG.BIN's byte i (see the fixture script).
std::uint8_t FragByte(std::uint64_t i) { return static_cast<std::uint8_t>((7 * i + i / 512) % 256); }

// Each of the count lines is the format with every "%d" replaced by its number, from 1 upward, and
// ends in "\n". For example, ("Line %d of the text file", 300) gives 9 lines of 24 bytes, 90 of 25
// and 201 of 26, which is 7692 bytes.
QByteArray NumberedLines(const char* format, int count) {
    QByteArray out;
    for (int i = 1; i <= count; ++i) out += QByteArray(format).replace("%d", QByteArray::number(i)) + "\n";
    return out;
}

// The hex text of bytes as the hex page draws it.
std::string HexOf(const QByteArray& bytes) {
    // Every byte is marked readable, so the text matches a line the viewer read in full. Callers
    // pass at most one line of 16 bytes.
    HexLine line;
    line.count = int(bytes.size());
    for (int i = 0; i < line.count; ++i) {
        line.bytes[i] = std::uint8_t(bytes[i]);
        line.readable[i] = true;
    }
    return HexDumpLayout::HexText(line);
}

// What a test saw while the viewer was open.
struct Seen {
    // shown stays false and fatPreset stays -1 if the viewer or the FAT choice never appeared, so
    // a view that did not open fails the checks that follow.
    bool shown = false;
    QString caption;
    bool hexPage = false;
    int fatPreset = -1;
    bool closedByEscape = false;
};

}  // namespace

// One browser is opened in initTestCase and kept by every slot, so the slots share its drive,
// selection and viewer dialog. A slot that changes a file's Size or the viewer's TextLimit puts it
// back before it compares anything.
class FatViewerTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;
    std::unique_ptr<TMainForm_FAT> browser;

    // Selects the one file of the node whose caption matches.
    TFATFile* selectFile(TreeNodeItem* node, const QString& pattern) {
        // Only the first caption that matches is selected, and every other row is cleared.
        // UpdateMenus runs after the selection changes. The result is nullptr when the node cannot
        // be selected, no caption matches, or the row's data is not a TFATFile.
        if (!test::selectNode(*browser, node)) return nullptr;
        auto& list = browser->listModel();
        const int row = int(test::captions(list).indexOf(QRegularExpression(pattern)));
        if (row < 0) return nullptr;
        for (std::size_t i = 0; i < list.Count(); ++i) list.Item(i)->SetSelected(int(i) == row);
        browser->UpdateMenus();
        return dynamic_cast<TFATFile*>(list.Item(std::size_t(row))->Data());
    }

    // Runs View as hex or text with FAT choice fat (-1 keeps the preset); look runs on the open
    // viewer, then Escape closes it.
    Seen view(bool hex, int fat, const std::function<void(TViewerDialog&)>& look) {
        Seen seen;
        // Both handlers are registered before the menu command runs, because the dialogs open
        // during that command. By the time the command returns, seen has been filled.
        TFATSelectDialog& select = browser->fatSelectDialog();
        test::whenShown(select, [&] {
            seen.fatPreset = select.ComboBoxFAT->currentIndex();
            // The preset is read before it is changed, so a test can check the default as well as
            // pick its own FAT.
            if (fat >= 0) select.ComboBoxFAT->setCurrentIndex(fat);
            QTest::mouseClick(select.Button1, Qt::LeftButton);
        });
        TViewerDialog& viewer = browser->viewerDialog();
        test::whenShown(viewer, [&] {
            seen.shown = true;
            seen.caption = viewer.windowTitle();
            seen.hexPage = viewer.Notebook1->currentWidget() == viewer.HexPage;
            look(viewer);
            // Escape in the page's control reaches the dialog and closes it.
            QWidget* control = seen.hexPage ? static_cast<QWidget*>(viewer.HexDump1) : viewer.RichEdit1;
            QTest::keyClick(control, Qt::Key_Escape);
            // Visibility is checked right after the key, so a viewer that ignores Escape is caught
            // here and does not stay open.
            seen.closedByEscape = !viewer.isVisible();
        });
        hex ? browser->MenuViewAsHexClick() : browser->MenuViewAsTextClick();
        return seen;
    }

private slots:
    void initTestCase() {
        // The slot is skipped when the fixture cannot be built, and fails when it was built but
        // did not start.
        const auto start = test::startWithFixture(config, dialogs, "fat16-viewer");
        if (start.skip) QSKIP(start.why.c_str());
        QVERIFY2(start.ok, start.why.c_str());
        browser = std::make_unique<TMainForm_FAT>(tarvik::test::Engine());
        browser->show();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        int index = -1;
        // rfind(..., 0) == 0 is a test for the prefix "VIEWER". When several drives match, the
        // last one wins.
        for (int i = 0; i < browser->Drives.Count(); ++i)
            if (browser->Drives.Items(i)->Name.rfind("VIEWER", 0) == 0) index = i;
        QVERIFY(index >= 0);
        browser->OpenDrive(index, 1, true);
        // Every later slot selects files under these two nodes, so both must exist once the drive
        // is open.
        QVERIFY(browser->RootNode && browser->DeletedNode);
    }
    void cleanupTestCase() {
        browser.reset();
        tarvik::test::Engine().Dialogs = nullptr;
    }

    void liveFileAsTextAndAsHex() {
        TFATFile* file = selectFile(browser->RootNode, "^TEXT.TXT$");
        QVERIFY(file);
        const QByteArray original = NumberedLines("Line %d of the text file", 300);
        // The size in the directory entry must equal the generated content, or every comparison
        // below would be off.
        QCOMPARE(file->Size, std::uint32_t(original.size()));

        QString text;
        bool noteShown = true;
        Seen seen = view(false, 1, [&](TViewerDialog& v) {
            text = v.RichEdit1->toPlainText();
            noteShown = v.TextNote->isVisible();
        });
        QVERIFY(seen.shown && seen.closedByEscape && !seen.hexPage);
        QCOMPARE(seen.fatPreset, 1);  // the drive's FAT mode outside Deleted
        QCOMPARE(seen.caption, QString("View as text: TEXT.TXT"));
        QCOMPARE(text.toUtf8(), original);
        // The note that the text is shortened stays hidden when the whole file fits.
        QVERIFY(!noteShown);

        std::string first, last, address;
        std::int64_t lines = 0;
        int perLine = 0;
        seen = view(true, 1, [&](TViewerDialog& v) {
            HexDumpLayout& hex = v.HexDump1->Paging();
            perLine = hex.BytesPerLine();
            lines = hex.LineCount();
            first = HexDumpLayout::HexText(hex.Line(0));
            last = HexDumpLayout::HexText(hex.Line(lines - 1));
            address = hex.AddressText(lines - 1);
        });
        QVERIFY(seen.shown && seen.closedByEscape && seen.hexPage);
        QCOMPARE(seen.caption, QString("View as hex: TEXT.TXT"));
        QCOMPARE(perLine, 16);  // 696 pixels hold 16 bytes in the system's fixed font
        // The line count is the size rounded up to whole 16-byte lines: (7692 + 15) / 16 = 481.
        QCOMPARE(lines, (original.size() + 15) / 16);
        QCOMPARE(first, HexOf(original.left(16)));
        // The last line starts at 480 * 16 = 7680 and holds the remaining 12 bytes. Its address
        // prints as "1E00h".
        const qsizetype lastOffset = (lines - 1) * 16;
        QCOMPARE(last, HexOf(original.mid(lastOffset)));
        QCOMPARE(QString::fromStdString(address).trimmed(), QString::number(lastOffset, 16).toUpper() + "h");
    }

    void deletedFileAsHexAndAsText() {
        // In a deleted FAT entry the first character of the name is overwritten, so the pattern
        // leaves that character open.
        TFATFile* file = selectFile(browser->DeletedNode, "^.ONE\\.TXT$");
        QVERIFY(file);
        const QByteArray original = NumberedLines("Deleted line %d", 100);
        QString text;
        // Passing -1 keeps the preset, and the test checks that the preset is 0 here.
        Seen seen = view(false, -1, [&](TViewerDialog& v) { text = v.RichEdit1->toPlainText(); });
        QVERIFY(seen.shown && seen.closedByEscape);
        QCOMPARE(seen.fatPreset, 0);  // Deleted: consecutive clusters
        QCOMPARE(text.toUtf8(), original);

        QByteArray shown;
        seen = view(true, -1, [&](TViewerDialog& v) {
            HexDumpLayout& hex = v.HexDump1->Paging();
            // Joining every line's bytes rebuilds the whole content, so a missing or repeated line
            // would show up as a difference.
            for (std::int64_t l = 0; l < hex.LineCount(); ++l) {
                const HexLine line = hex.Line(l);
                shown.append(reinterpret_cast<const char*>(line.bytes.data()), line.count);
            }
        });
        QVERIFY(seen.shown && seen.closedByEscape && seen.hexPage);
        QCOMPARE(shown, original);
    }

    void fragmentedFileThroughTheFat() {
        TFATFile* file = selectFile(browser->RootNode, "^FRAG.BIN$");
        QVERIFY(file);
        // FRAG.BIN is fragmented, with boundaries at 512 and 1536, so a reader that ignored the
        // FAT would go wrong at the first boundary.
        QCOMPARE(file->Size, 6000u);
        // Through FAT 1: every byte, across the fragment boundaries at 512 and 1536.
        std::int64_t wrong = -1;
        std::string at512, at1536;
        Seen seen = view(true, 1, [&](TViewerDialog& v) {
            HexDumpLayout& hex = v.HexDump1->Paging();
            // The scan stops at the first byte that is unreadable or wrong, and records its offset
            // in wrong. -1 means every byte matched.
            for (std::int64_t l = 0; l < hex.LineCount() && wrong < 0; ++l) {
                const HexLine line = hex.Line(l);
                for (int i = 0; i < line.count; ++i)
                    if (!line.readable[i] || line.bytes[i] != FragByte(line.offset + i)) wrong = std::int64_t(line.offset) + i;
            }
            at512 = HexDumpLayout::HexText(hex.Line(512 / 16));
            at1536 = HexDumpLayout::HexText(hex.Line(1536 / 16));
        });
        QVERIFY(seen.shown && seen.closedByEscape);
        QCOMPARE(wrong, std::int64_t(-1));
        QByteArray expected;
        for (int i = 512; i < 528; ++i) expected += char(FragByte(i));
        QCOMPARE(at512, HexOf(expected));
        expected.clear();
        for (int i = 1536; i < 1552; ++i) expected += char(FragByte(i));
        QCOMPARE(at1536, HexOf(expected));
        // Consecutive clusters run into KEEP1.BIN's 'K's after the first fragment.
        seen = view(true, 0, [&](TViewerDialog& v) { at512 = HexDumpLayout::HexText(v.HexDump1->Paging().Line(512 / 16)); });
        QCOMPARE(at512, HexOf(QByteArray(16, 'K')));
    }

    void keysClickAndScrollBarMoveTheHexPage() {
        QVERIFY(selectFile(browser->RootNode, "^FRAG.BIN$"));
        struct {
            // Each value starts at a sentinel that the code under test would not produce, so a
            // step that never ran fails its comparison.
            std::int64_t endCursor = -1, endTop = -1, homeTop = -1, clickCursor = -1, barTop = -1, barCursor = -1;
            int thumbAtEnd = -1, thumbExpected = -2, visible = 0;
            std::int64_t lines = 0;
        } got;
        view(true, 1, [&](TViewerDialog& v) {
            THexDump& dump = *v.HexDump1;
            HexDumpLayout& hex = dump.Paging();
            got.lines = hex.LineCount();
            got.visible = hex.VisibleLines();
            // End moves the cursor to the last line and scrolls so that this line sits in the last
            // whole band of visible lines.
            QTest::keyClick(&dump, Qt::Key_End);
            got.endCursor = hex.CursorLine();
            got.endTop = hex.TopLine();
            got.thumbAtEnd = dump.verticalScrollBar()->value();
            // Thumb() is the layout's own mapping of the top line onto kHexScrollSteps steps. The
            // scroll bar must show the same value.
            got.thumbExpected = hex.Thumb();
            QTest::keyClick(&dump, Qt::Key_Home);
            got.homeTop = hex.TopLine();
            QTest::mouseClick(dump.viewport(), Qt::LeftButton, {}, QPoint(20, 2 * hex.LineHeight() + 1));
            got.clickCursor = hex.CursorLine();
            dump.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            got.barTop = hex.TopLine();
            got.barCursor = hex.CursorLine();
        });
        QCOMPARE(got.endCursor, got.lines - 1);
        // FRAG.BIN has 6000 bytes, which is 375 lines, so the top line is 376 - visible.
        QCOMPARE(got.endTop, got.lines + 1 - got.visible);  // the last line in the last whole band
        QCOMPARE(got.thumbAtEnd, got.thumbExpected);
        QVERIFY(got.thumbAtEnd > kHexScrollSteps / 2);
        QCOMPARE(got.homeTop, std::int64_t(0));
        QCOMPARE(got.clickCursor, std::int64_t(2));
        QCOMPARE(got.barTop, std::int64_t(got.visible - 1));
        QCOMPARE(got.barCursor, std::int64_t(2));  // the scroll bar leaves the cursor
    }

    void emptyFileShowsNothing() {
        QVERIFY(selectFile(browser->RootNode, "^EMPTY.TXT$"));
        std::int64_t lines = -1, top = -1;
        Seen seen = view(true, 1, [&](TViewerDialog& v) {
            // End on a file with no lines must leave the top line at 0 and keep the count at 0.
            QTest::keyClick(v.HexDump1, Qt::Key_End);
            lines = v.HexDump1->Paging().LineCount();
            top = v.HexDump1->Paging().TopLine();
        });
        QVERIFY(seen.shown && seen.closedByEscape);
        QCOMPARE(lines, std::int64_t(0));
        QCOMPARE(top, std::int64_t(0));
        // The "?" sentinel is overwritten only if the text page opened, so an empty result proves
        // it opened with nothing in it.
        QString text = "?";
        view(false, 1, [&](TViewerDialog& v) { text = v.RichEdit1->toPlainText(); });
        QVERIFY(text.isEmpty());
    }

    void textPageLoadsABoundedPrefixAndSaysSo() {
        TFATFile* file = selectFile(browser->RootNode, "^TEXT.TXT$");
        QVERIFY(file);
        TViewerDialog& viewer = browser->viewerDialog();
        // The limit is set on the shared viewer before the view, and put back before any QCOMPARE.
        // A failing comparison leaves the slot at once and would otherwise keep the limit for
        // later slots.
        viewer.TextLimit = 1000;
        QString text, note;
        view(false, 1, [&](TViewerDialog& v) {
            text = v.RichEdit1->toPlainText();
            note = v.TextNote->isVisible() ? v.TextNote->text() : QString();
        });
        viewer.TextLimit = kViewerTextLimit;
        // Only the first 1000 of TEXT.TXT's 7692 bytes are loaded.
        QCOMPARE(text.toUtf8(), NumberedLines("Line %d of the text file", 300).left(1000));
        QVERIFY2(note.contains("first " + QLocale().toString(1000)) && note.contains("the rest is not shown"), qPrintable(note));

        // A damaged size that claims gigabytes: the text page reads what the chain holds (12
        // clusters, 6144 bytes) and says so; the hex page spans the claimed size and shows ?? past the chain's end.
        TFATFile* frag = selectFile(browser->RootNode, "^FRAG.BIN$");
        QVERIFY(frag);
        // 3,000,000,000 still fits in the 32-bit size field. It is put back at 6000 before the
        // comparisons, for the same reason as TextLimit above.
        frag->Size = 3'000'000'000u;
        qsizetype length = -1;
        view(false, 1, [&](TViewerDialog& v) {
            length = v.RichEdit1->toPlainText().toUtf8().size();
            note = v.TextNote->text();
        });
        QVERIFY2(note.contains("Only " + QLocale().toString(6144)) && note.contains("could be read"), qPrintable(note));
        QVERIFY(length > 0);
        std::int64_t lines = 0;
        std::string lastLine, lastKept;
        view(true, 1, [&](TViewerDialog& v) {
            HexDumpLayout& hex = v.HexDump1->Paging();
            lines = hex.LineCount();
            QTest::keyClick(v.HexDump1, Qt::Key_End);
            lastLine = HexDumpLayout::HexText(hex.Line(hex.CursorLine()));
            lastKept = HexDumpLayout::HexText(hex.Line(5984 / 16));
        });
        frag->Size = 6000;
        // The hex page spans the claimed size, 3,000,000,000 / 16 = 187,500,000 lines, and does
        // not stop at the chain's end.
        QCOMPARE(lines, std::int64_t(3'000'000'000 / 16));
        QVERIFY2(QString::fromStdString(lastLine).startsWith("??\t??"), lastLine.c_str());
        QVERIFY2(!QString::fromStdString(lastKept).contains("??"), lastKept.c_str());
    }

    // Last: it opens another drive.
    void fileOfAVolumeWithLargeSectors() {
        std::string why;
        // The image is attached to the engine's drive map, so the next ScanDevices lists it next
        // to the first drive.
        const auto image = test::fixtureImage("fat16-4k-sectors", &why);
        if (image.empty()) QSKIP(why.c_str());
        QVERIFY2(DisksOf(tarvik::test::Engine()).Map().attachImage(image.string(), &why), why.c_str());
        // Only messages that appear after this point are checked, so messages from earlier slots
        // cannot fail this one.
        const std::size_t before = dialogs.messages.size();
        browser->DevicesPending = false;
        QVERIFY(browser->ScanDevices());
        int index = -1;
        for (int i = 0; i < browser->Drives.Count(); ++i)
            if (browser->Drives.Items(i)->Name.rfind("SECTORS16", 0) == 0) index = i;
        QVERIFY(index >= 0);
        browser->OpenDrive(index, 1, true);
        // No message raised while opening the drive may mention "bytes per", which would mean the
        // volume's sector size was not accepted.
        for (std::size_t i = before; i < dialogs.messages.size(); ++i)
            QVERIFY2(dialogs.messages[i].find("bytes per") == std::string::npos, dialogs.messages[i].c_str());
        QVERIFY(selectFile(browser->RootNode, "^BIG.BIN$"));
        // The fixture keeps a copy of the file in a ".tree" folder beside the image, and the bytes
        // shown must equal that copy.
        const auto original = test::readFile(image.string() + ".tree/BIG.BIN");
        QByteArray shown;
        const Seen seen = view(true, 1, [&](TViewerDialog& v) {
            HexDumpLayout& hex = v.HexDump1->Paging();
            for (std::int64_t l = 0; l < hex.LineCount(); ++l) {
                const HexLine line = hex.Line(l);
                shown.append(reinterpret_cast<const char*>(line.bytes.data()), line.count);
            }
        });
        QVERIFY(seen.shown && seen.hexPage);
        QCOMPARE(shown, QByteArray(reinterpret_cast<const char*>(original.data()), qsizetype(original.size())));
    }
};

QTEST_MAIN(FatViewerTest)
#include "fat_viewer_test.moc"
