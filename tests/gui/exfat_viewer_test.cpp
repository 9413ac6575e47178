// The viewer and the item properties on an exFAT volume (tests/fixtures/exfat-deleted.sh): live
// and deleted files shown byte for byte as the originals, each read the way the FAT choice
// says; the facts of an entry set in the properties dialog; and a size and first cluster that
// the user corrects are what the viewer then reads.
#include "BrowserTestSupport.h"
#include "RecordingDialogs.h"
#include "TestSupport.h"

#include "exfat/ExfatItems.h"
#include "ui/fat/TFATSelectDialog.h"
#include "ui/fat/THexDump.h"
#include "ui/fat/TItemPropertiesDialog.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/TViewerDialog.h"

#include <QComboBox>
#include <QtEndian>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tarvik;
using namespace tarvik::ui;
namespace fs = std::filesystem;

namespace {

QByteArray slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

// Every byte the hex page shows, line by line; an unreadable byte ends it.
QByteArray hexPageBytes(THexDump& hex) {
    QByteArray out;
    HexDumpLayout& paging = hex.Paging();
    for (std::int64_t line = 0; line < paging.LineCount(); ++line) {
        const HexLine l = paging.Line(line);
        for (int i = 0; i < l.count; ++i) {
            if (!l.readable[i]) return out;
            out.append(char(l.bytes[i]));
        }
    }
    return out;
}

// What the viewer showed.
struct Seen {
    bool shown = false;
    int preset = -1, choices = 0;
    QString caption;
    QByteArray bytes;
    std::uint64_t dataSize = 0;
    bool textNote = true;
};

}  // namespace

class ExfatViewerTest : public QObject {
    Q_OBJECT
    test::TempDir config;
    test::RecordingDialogs dialogs;
    std::unique_ptr<TMainForm_FAT> browser;
    fs::path tree, expected, image;

    int select(TreeNodeItem* node, const QString& name) {
        if (!test::selectNode(*browser, node)) return -1;
        auto& list = browser->listModel();
        const int row = int(test::captions(list).indexOf(name));
        for (std::size_t i = 0; i < list.Count(); ++i) list.Item(i)->SetSelected(int(i) == row);
        browser->UpdateMenus();
        return row;
    }
    TItem* itemAt(int row) { return browser->listModel().Item(std::size_t(row))->Data(); }

    // View as hex (or text) of the selected file with FAT choice fat (-1 keeps the preset).
    Seen view(bool hex, int fat) {
        Seen seen;
        TFATSelectDialog& select = browser->fatSelectDialog();
        test::whenShown(select, [&] {
            seen.preset = select.ComboBoxFAT->currentIndex();
            seen.choices = select.ComboBoxFAT->count();
            if (fat >= 0) select.ComboBoxFAT->setCurrentIndex(fat);
            QTest::mouseClick(select.Button1, Qt::LeftButton);
        });
        TViewerDialog& viewer = browser->viewerDialog();
        test::whenShown(viewer, [&] {
            seen.shown = true;
            seen.caption = viewer.windowTitle();
            seen.dataSize = viewer.HexDump1->Paging().DataSize();
            if (hex) seen.bytes = hexPageBytes(*viewer.HexDump1);
            seen.textNote = viewer.TextNote->isVisibleTo(&viewer);
            viewer.reject();
        });
        hex ? browser->MenuViewAsHexClick() : browser->MenuViewAsTextClick();
        return seen;
    }

    // The properties dialog of the selected item; edit runs on it before OK (none: Cancel).
    TItemPropertiesDialog& properties(const std::function<void(TItemPropertiesDialog&)>& edit = {}) {
        TItemPropertiesDialog& dialog = browser->itemPropertiesDialog();
        test::whenShown(dialog, [&] {
            QVERIFY(dialog.isVisible());
            if (!edit) return dialog.reject();
            edit(dialog);
            QTest::mouseClick(dialog.ButtonOK, Qt::LeftButton);
        });
        browser->MenuPropertiesClick();
        return dialog;
    }

    // The first bytes of a cluster, read from the image by the boot sector's layout.
    QByteArray clusterStart(std::uint32_t cluster, int count) {
        const QByteArray boot = slurp(image).left(512);
        const auto heap = std::uint64_t(qFromLittleEndian<std::uint32_t>(boot.constData() + 88));
        const int sectorShift = boot[108], clusterShift = boot[109];
        const std::uint64_t at = (heap + (std::uint64_t(cluster - 2) << clusterShift)) << sectorShift;
        std::ifstream in(image, std::ios::binary);
        in.seekg(std::streamoff(at));
        QByteArray out(count, '\0');
        in.read(out.data(), count);
        return out;
    }

private slots:
    void initTestCase() {
        const auto start = test::startWithFixture(config, dialogs, "exfat-deleted");
        if (start.skip) QSKIP(start.why.c_str());
        QVERIFY2(start.ok, start.why.c_str());
        std::string why;
        image = test::fixtureImage("exfat-deleted", &why);
        tree = fs::path(image.string() + ".tree");
        expected = image.parent_path() / "exfat-deleted.expected";
        browser = test::openBrowserOn("CARD 64");
        QVERIFY(browser->CurrentDrive && browser->RootNode && browser->DeletedNode);
    }
    void cleanupTestCase() { browser.reset(); }

    void filesShowTheirBytesTheWayChosen() {
        const struct Case {
            bool deleted;
            const char* name;
            int fat;     // the choice made, -1: the preset
            int preset;  // 0 "no FAT (consecutive)", 1 "FAT 1", 2 "free clusters only"
        } cases[] = {
            {false, "readme.txt", -1, 1},
            {false, "interleaved-a.bin", -1, 1},  // in pieces: only its FAT chain gives it whole
            {false, "A long file name with spaces and more than fifteen letters.dat", -1, 1},
            {false, "DCIM/IMG_0001.JPG", -1, 1},
            {true, "gone-whole.bin", -1, 0},
            {true, "gone-fragmented.bin", 2, 0},  // its gaps hold the live spacer.bin
            {true, "DCIM/IMG_0002.JPG", -1, 0},
        };
        for (const Case& c : cases) {
            const QString path = c.name;
            TreeNodeItem* node = c.deleted ? browser->DeletedNode : browser->RootNode;
            QString name = path;
            if (path.contains('/')) {
                QVERIFY(test::selectNode(*browser, node));
                node->setExpanded(true);
                TreeNodeItem* child = nullptr;
                for (int i = 0; i < node->childCount(); ++i)
                    if (node->child(i)->text(0) == path.section('/', 0, 0))
                        child = static_cast<TreeNodeItem*>(node->child(i));
                QVERIFY2(child, c.name);
                node = child;
                name = path.section('/', 1);
            }
            QVERIFY2(select(node, name) >= 0, c.name);
            const QByteArray original = slurp((c.deleted ? expected / fs::path(c.name).filename() : tree / c.name));
            QVERIFY2(!original.isEmpty(), c.name);
            const Seen seen = view(true, c.fat);
            QVERIFY2(seen.shown, c.name);
            QCOMPARE(seen.choices, 3);
            QCOMPARE(seen.preset, c.preset);
            QCOMPARE(seen.caption, "View as hex: " + name);
            QCOMPARE(seen.dataSize, std::uint64_t(original.size()));
            QVERIFY2(seen.bytes == original, c.name);
        }
        // Read consecutively, the fragmented deleted file takes the spacer's clusters too.
        QVERIFY(select(browser->DeletedNode, "gone-fragmented.bin") >= 0);
        QVERIFY(view(true, 0).bytes != slurp(expected / "gone-fragmented.bin"));
        // The text page reads the whole file (no note that it stopped short).
        QVERIFY(select(browser->RootNode, "readme.txt") >= 0);
        const Seen text = view(false, -1);
        QVERIFY(text.shown);
        QCOMPARE(text.caption, QString("View as text: readme.txt"));
        QVERIFY(!text.textNote);
    }

    void propertiesShowTheEntrySet() {
        const QRegularExpression stamp(R"(^20\d\d-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d( [+-]\d\d:\d\d)?$)");
        const int row = select(browser->RootNode, "readme.txt");
        QVERIFY(row >= 0);
        QString size, cluster, attributes, modified, created, valid, clusters;
        bool rated = true, sizeEnabled = false;
        properties([&](TItemPropertiesDialog& d) {
            QCOMPARE(d.EditName->text(), QString("readme.txt"));
            size = d.EditSize->text();
            sizeEnabled = d.EditSize->isEnabled();
            cluster = d.EditCluster->text();
            rated = d.TextRecoverable->isVisibleTo(&d);
            attributes = d.DetailShown("Attributes:");
            created = d.DetailShown("Created:");
            modified = d.DetailShown("Modified:");
            valid = d.DetailShown("Valid data length:");
            clusters = d.DetailShown("Clusters:");
        });
        QCOMPARE(size, QString("1200"));
        QVERIFY(sizeEnabled);
        QVERIFY(!rated);  // live: no share of free clusters
        // The cluster shown is where the file's bytes lie on the image.
        QCOMPARE(clusterStart(cluster.toUInt(), 64), slurp(tree / "readme.txt").left(64));
        QVERIFY2(attributes.contains("archive"), qPrintable(attributes));
        QVERIFY2(stamp.match(created).hasMatch(), qPrintable(created));
        QVERIFY2(stamp.match(modified).hasMatch(), qPrintable(modified));
        QCOMPARE(valid, QString("1200"));
        QCOMPARE(clusters, QString("contiguous (no FAT chain)"));

        // A file in pieces says so.
        QVERIFY(select(browser->RootNode, "interleaved-a.bin") >= 0);
        properties([&](TItemPropertiesDialog& d) { clusters = d.DetailShown("Clusters:"); });
        QCOMPARE(clusters, QString("as the FAT chains them"));

        // A folder: no size of its own, no valid length; its attributes say folder.
        QVERIFY(select(browser->RootNode, "DCIM") >= 0);
        properties([&](TItemPropertiesDialog& d) {
            size = d.EditSize->text();
            sizeEnabled = d.EditSize->isEnabled();
            attributes = d.DetailShown("Attributes:");
            valid = d.DetailShown("Valid data length:");
        });
        QCOMPARE(size, QString("0"));
        QVERIFY(!sizeEnabled);
        QVERIFY2(attributes.contains("folder"), qPrintable(attributes));
        QVERIFY(valid.isNull());

        // Deleted files: the share of their clusters still free, read both ways. The run from
        // the fragmented file's first cluster takes in clusters the live spacer.bin holds.
        const struct {
            const char* name;
            bool wholeConsecutively;
        } deleted[] = {{"gone-whole.bin", true}, {"gone-fragmented.bin", false}};
        for (const auto& d : deleted) {
            QVERIFY(select(browser->DeletedNode, d.name) >= 0);
            QString share;
            properties([&](TItemPropertiesDialog& p) {
                share = p.TextRecoverable->isVisibleTo(&p) ? p.TextRecoverable->text() : "";
            });
            QVERIFY2(share.endsWith("% consecutive, 100% free clusters only"), qPrintable(share));
            QVERIFY2(share.startsWith("100%") == d.wholeConsecutively, qPrintable(share));
        }
        QVERIFY(dialogs.messages.empty());
    }

    void correctedValuesAreWhatTheViewerReads() {
        const int readmeRow = select(browser->RootNode, "readme.txt");
        QVERIFY(readmeRow >= 0);
        auto* readme = dynamic_cast<TExfatFile*>(itemAt(readmeRow));
        QVERIFY(readme);
        const std::uint32_t readmeCluster = readme->FirstCluster;

        const int row = select(browser->DeletedNode, "gone-whole.bin");
        QVERIFY(row >= 0);
        properties([&](TItemPropertiesDialog& d) {
            d.EditName->setText("found.txt");
            d.EditCluster->setText(QString::number(readmeCluster));
            d.EditSize->setText("1200 bytes");
        });
        auto& list = browser->listModel();
        QCOMPARE(list.Item(std::size_t(row))->Caption(), std::string("found.txt"));
        QCOMPARE(list.data(list.index(row, 1), Qt::DisplayRole).toString(), QString("1200"));
        for (std::size_t i = 0; i < list.Count(); ++i) list.Item(i)->SetSelected(int(i) == row);
        browser->UpdateMenus();
        const Seen seen = view(true, -1);
        QCOMPARE(seen.caption, QString("View as hex: found.txt"));
        QVERIFY(seen.bytes == slurp(tree / "readme.txt"));

        // exFAT sizes are 64-bit: a size past 4 GiB is kept whole, not cut to 32 bits.
        properties([&](TItemPropertiesDialog& d) { d.EditSize->setText("5000000000"); });
        auto* file = dynamic_cast<TExfatFile*>(itemAt(row));
        QVERIFY(file);
        QCOMPARE(file->DataLength, std::uint64_t(5000000000));
        QCOMPARE(view(true, -1).dataSize, std::uint64_t(5000000000));
    }
};

QTEST_MAIN(ExfatViewerTest)
#include "exfat_viewer_test.moc"
