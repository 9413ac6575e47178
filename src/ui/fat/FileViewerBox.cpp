#include "ui/fat/FileViewerBox.h"

#include "fat/FatDrive.h"
#include "ports/Log.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tarvik::ui {

FileViewerBox::FileViewerBox(QWidget* parent) : QDialog(parent) {
    Text = new QPlainTextEdit;
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text);
    layout->addWidget(buttons);
    resize(640, 420);
}

void FileViewerBox::Show(TFATdrive& drive, const std::string& name, std::uint8_t fatMode, std::uint32_t size,
                         std::uint32_t firstCluster, bool hex) {
    const std::uint32_t wanted = std::min(size, kViewerLimit);
    std::vector<std::uint8_t> bytes(wanted);
    std::uint32_t got = 0;
    TChainPosition position;
    if (wanted > 0 && drive.InitChain(firstCluster, size, position))
        drive.ReadChain(position, wanted, got, fatMode, bytes);
    bytes.resize(got);
    QString shown;
    if (hex) {
        for (const std::string& line : HexDumpLines(bytes, bytes.size())) shown += QString::fromStdString(line) + "\n";
        Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    } else {
        shown = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    if (size > got)
        shown += QString("\n[%1 of %2 bytes shown]").arg(got).arg(size);
    setWindowTitle(QString::fromStdString(name));
    Text->setPlainText(shown);
    show();
    raise();
}

}  // namespace tarvik::ui
