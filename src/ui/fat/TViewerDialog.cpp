#include "ui/fat/TViewerDialog.h"

#include "fat/FatFileBytes.h"
#include "ui/fat/THexDump.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tarvik::ui {

namespace {

QString ByteCount(std::uint64_t count) { return QLocale().toString(qulonglong(count)); }

// The bytes as text: UTF-8 (the system's code page); control characters other than tabs
// and line ends as dots, so a NUL does not end what the box shows.
QString AsText(std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t& b : bytes)
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) b = '.';
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

}  // namespace

TViewerDialog::TViewerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("View");
    setModal(true);
    resize(696, 532);

    TextPage = new QWidget;
    RichEdit1 = new QPlainTextEdit;
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextNote = new QLabel;
    TextNote->setWordWrap(true);
    TextNote->setContentsMargins(6, 4, 6, 4);
    TextNote->hide();
    auto* textLayout = new QVBoxLayout(TextPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(RichEdit1);
    textLayout->addWidget(TextNote);

    HexPage = new QWidget;
    HexDump1 = new THexDump;
    auto* hexLayout = new QVBoxLayout(HexPage);
    hexLayout->setContentsMargins(0, 0, 0, 0);
    hexLayout->addWidget(HexDump1);

    Notebook1 = new QStackedWidget;
    Notebook1->addWidget(TextPage);
    Notebook1->addWidget(HexPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Notebook1);
}

TViewerDialog::~TViewerDialog() { CloseStream(); }

void TViewerDialog::LoadHex(const std::string& Name, std::unique_ptr<FileBytes> Bytes) {
    CloseStream();
    HexDump1->setEnabled(false);
    setWindowTitle("View as hex: " + QString::fromStdString(Name));
    stream_ = std::move(Bytes);
    if (stream_) HexDump1->SetStream(*stream_);
    HexDump1->setEnabled(true);
    Notebook1->setCurrentWidget(HexPage);
}

void TViewerDialog::LoadText(const std::string& Name, std::unique_ptr<FileBytes> Bytes) {
    CloseStream();
    setWindowTitle("View as text: " + QString::fromStdString(Name));
    stream_ = std::move(Bytes);
    RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A bounded prefix: the size of a deleted or lost file may be damaged.
    const std::uint64_t size = stream_ ? stream_->Size() : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, TextLimit));
    std::vector<std::uint8_t> bytes(wanted);
    std::size_t got = 0;
    while (got < wanted) {
        const auto piece = static_cast<std::size_t>(
            stream_->ReadAt(got, std::span(bytes).subspan(got, std::min<std::size_t>(wanted - got, 64u << 10))));
        if (piece == 0) break;
        got += piece;
    }
    bytes.resize(got);
    RichEdit1->setPlainText(AsText(bytes));
    RichEdit1->moveCursor(QTextCursor::Start);
    QString note;
    if (got < wanted)
        note = QString("Only %1 of the file's %2 bytes could be read: its clusters end or cannot be read there.")
                   .arg(ByteCount(got), ByteCount(size));
    else if (size > wanted)
        note = QString("Only the first %1 of the file's %2 bytes are shown here; the rest is not shown. "
                       "View as hex dump shows the whole file.")
                   .arg(ByteCount(wanted), ByteCount(size));
    TextNote->setText(note);
    TextNote->setVisible(!note.isEmpty());
    Notebook1->setCurrentWidget(TextPage);
}

void TViewerDialog::LoadHex(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                            std::uint32_t FirstCluster) {
    LoadHex(Name, std::make_unique<FatFileBytes>(Drive, FatMode, Size, FirstCluster));
}

void TViewerDialog::LoadText(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                             std::uint32_t FirstCluster) {
    LoadText(Name, std::make_unique<FatFileBytes>(Drive, FatMode, Size, FirstCluster));
}

void TViewerDialog::CloseStream() {
    HexDump1->ClearStream();
    stream_.reset();
}

void TViewerDialog::ShowModal() {
    exec();
    CloseStream();
    RichEdit1->clear();  // up to a few MiB of text, not kept between uses
}

void TViewerDialog::ShowHex(const std::string& Name, std::unique_ptr<FileBytes> Bytes) {
    LoadHex(Name, std::move(Bytes));
    ShowModal();
}

void TViewerDialog::ShowText(const std::string& Name, std::unique_ptr<FileBytes> Bytes) {
    LoadText(Name, std::move(Bytes));
    ShowModal();
}

void TViewerDialog::ShowHex(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                            std::uint32_t FirstCluster) {
    LoadHex(Drive, Name, FatMode, Size, FirstCluster);
    ShowModal();
}

void TViewerDialog::ShowText(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                             std::uint32_t FirstCluster) {
    LoadText(Drive, Name, FatMode, Size, FirstCluster);
    ShowModal();
}

void TViewerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Notebook1->currentWidget() == HexPage)
        HexDump1->setFocus();
    else
        RichEdit1->setFocus();
}

}  // namespace tarvik::ui
