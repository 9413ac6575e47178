/*
 * Edits the FAT half's options in a three-tab dialog, and converts between the options' font
 * description and a QFont. The constructor builds the Display, Files and Drive access tabs and
 * then calls fill, which copies the options into the controls; ReadControls copies them back. The
 * dialog keeps a reference to the caller's options, so both OK (through Edit) and Save write into
 * that same object. Save also stores the options through the engine, after asking first.
 */
#include "ui/fat/TOptionsDialog.h"

#include "diskio/Helpers.h"
#include "ports/EngineContext.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik::ui {

// Starts from the fallback, so an empty name keeps the fallback's family and a size of 0 keeps its
// point size. A spec with a name but size 0 gives that family at the fallback's size.
QFont FontOf(const TFontSpec& spec, const QFont& fallback) {
    QFont font = fallback;
    if (!spec.Name.empty()) font.setFamily(QString::fromStdString(spec.Name));
    if (spec.Size > 0) font.setPointSize(spec.Size);
    return font;
}

TFontSpec FontSpecOf(const QFont& font) {
    TFontSpec spec;
    spec.Name = font.family().toStdString();
    // pointSize is -1 for a font sized in pixels. That case is stored as 0, which FontOf reads as
    // "keep the fallback size".
    spec.Size = font.pointSize() > 0 ? font.pointSize() : 0;
    // The description is always made for 96 dpi. The height below adds 36, half of 72, so the
    // truncating division rounds to the nearest pixel: 10 points gives (960 + 36) / 72 = 13, so
    // Height is -13.
    spec.PixelsPerInch = 96;
    // The height in pixels at 96 dpi, negative as a character height.
    spec.Height = spec.Size > 0 ? -(spec.Size * 96 + 36) / 72 : 0;
    return spec;
}

// Reads decimal digits from the first character and stops at the first non-digit, so a leading
// space or sign gives 0. "5000000000" saturates to 4294967295.
std::uint32_t LeadingNumber(const QString& text) {
    std::uint64_t value = 0;
    for (QChar c : text) {
        if (c < '0' || c > '9') break;
        // The cap applies after every digit, so value is at most 0xFFFFFFFF before the next step,
        // and value * 10 + 9 stays well inside 64 bits.
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(c.unicode() - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

// Builds the three tabs and the button row, wires the buttons, and only then fills the controls
// from the options. fill touches every control, so it must run after all of them exist.
TOptionsDialog::TOptionsDialog(EngineContext& engine, TOptions& options, QWidget* parent)
    : QDialog(parent), engine_(engine), options_(options) {
    setWindowTitle("Options");
    setMinimumSize(389, 250);

    // Display
    EditFont = new QLineEdit;
    EditFont->setReadOnly(true);
    ButtonSelectFont = new QPushButton("S&elect...");
    PanelSample = new QLabel("AaBbYyZz");
    PanelSample->setFrameShape(QFrame::StyledPanel);
    PanelSample->setAlignment(Qt::AlignCenter);
    PanelSample->setMinimumHeight(48);
    auto* fileList = new QGroupBox("File list");
    auto* fileListLayout = new QGridLayout(fileList);
    fileListLayout->addWidget(new QLabel("Font:"), 0, 0);
    fileListLayout->addWidget(EditFont, 0, 1);
    fileListLayout->addWidget(ButtonSelectFont, 0, 2);
    fileListLayout->addWidget(new QLabel("Sample:"), 1, 0, Qt::AlignTop);
    fileListLayout->addWidget(PanelSample, 1, 1, 1, 2);
    auto* display = new QWidget;
    auto* displayLayout = new QVBoxLayout(display);
    displayLayout->addWidget(fileList);
    displayLayout->addStretch();

    // Files
    RadioAnsi = new QRadioButton("1 Byte (Ansi):");
    RadioMultibyte = new QRadioButton("2 Byte (multi-byte):");
    EditDeletedCharAnsi = new QLineEdit;
    // Max lengths count UTF-16 characters: one for the single-byte deleted character, two for the
    // multi-byte one.
    EditDeletedCharAnsi->setMaxLength(1);
    EditDeletedCharMultibyte = new QLineEdit;
    EditDeletedCharMultibyte->setMaxLength(2);
    auto* deleted = new QGroupBox("Deleted character");
    auto* deletedLayout = new QGridLayout(deleted);
    deletedLayout->addWidget(RadioAnsi, 0, 0);
    deletedLayout->addWidget(EditDeletedCharAnsi, 0, 1);
    deletedLayout->addWidget(RadioMultibyte, 1, 0);
    deletedLayout->addWidget(EditDeletedCharMultibyte, 1, 1);
    deletedLayout->setColumnStretch(2, 1);
    EditLostDefaultSize = new QLineEdit;
    CheckFindLostFiles = new QCheckBox("Find lost files");
    auto* lost = new QGroupBox("Lost files");
    auto* lostLayout = new QGridLayout(lost);
    lostLayout->addWidget(new QLabel("Default file size:"), 0, 0);
    lostLayout->addWidget(EditLostDefaultSize, 0, 1);
    lostLayout->addWidget(new QLabel("(files not referenced from a directory)"), 1, 0, 1, 2);
    lostLayout->addWidget(CheckFindLostFiles, 2, 0, 1, 2);
    CheckSearchDeletedFolders = new QCheckBox("Search free clusters for the rest of deleted folders");
    CheckSearchDeletedFolders->setToolTip(
        "A deleted folder whose first cluster is full is followed into the free clusters after it that hold "
        "its deleted entries");
    CheckEstimateSizes = new QCheckBox("Take the size from the file's contents where its format says it");
    // The size-estimate switch sits in the Lost files group, below Find lost files.
    lostLayout->addWidget(CheckEstimateSizes, 3, 0, 1, 2);
    auto* files = new QWidget;
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(deleted);
    filesLayout->addWidget(CheckSearchDeletedFolders);
    filesLayout->addWidget(lost);
    filesLayout->addStretch();

    // Drive access
    CheckInt13 = new QCheckBox("Use BIOS services (INT13)");
    CheckInt13Ext = new QCheckBox("Use BIOS services (INT13 Extensions)");
    CheckInt25 = new QCheckBox("Use Windows 'absolute read' services (INT25) ");
    CheckWinErrorMsg = new QCheckBox("Enable Windows serious error messages");
    CheckCache = new QCheckBox("Enable read-ahead caching");
    GroupBoxPhysical9X = new QGroupBox("Physical drives (Win9x)");
    auto* physicalLayout = new QVBoxLayout(GroupBoxPhysical9X);
    physicalLayout->addWidget(CheckInt13);
    physicalLayout->addWidget(CheckInt13Ext);
    GroupBoxLogical9X = new QGroupBox("Logical drives (Win9x)");
    auto* logicalLayout = new QVBoxLayout(GroupBoxLogical9X);
    logicalLayout->addWidget(CheckInt25);
    auto* access = new QWidget;
    auto* accessLayout = new QVBoxLayout(access);
    accessLayout->addWidget(GroupBoxPhysical9X);
    accessLayout->addWidget(GroupBoxLogical9X);
    accessLayout->addWidget(CheckWinErrorMsg);
    accessLayout->addWidget(CheckCache);
    accessLayout->addStretch();

    PageControl = new QTabWidget;
    PageControl->addTab(display, "Display");
    PageControl->addTab(files, "Files");
    PageControl->addTab(access, "Drive access");

    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    ButtonSave = new QPushButton("&Save");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonSave);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    // OK and Cancel only close the dialog. The options are copied by Edit after OK, and by Save,
    // which leaves the dialog open.
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonSave, &QPushButton::clicked, this, &TOptionsDialog::ButtonSaveClick);
    connect(ButtonSelectFont, &QPushButton::clicked, this, &TOptionsDialog::ButtonSelectFontClick);
    fill();
}

void TOptionsDialog::fill() {
    CheckInt13->setChecked(options_.UseINT13);
    CheckInt13Ext->setChecked(options_.UseINT13EXT);
    CheckInt25->setChecked(options_.UseINT25);
    CheckWinErrorMsg->setChecked(options_.EnableWinErrorMsg);
    CheckCache->setChecked(options_.EnableCache);
    // The dialog's own font is the fallback, so an options font without a name or size falls back
    // to it piece by piece.
    SetSampleFont(FontOf(options_.FileListFont, font()));
    EditLostDefaultSize->setText(QString::number(options_.LostDefaultSize));
    EditDeletedCharAnsi->setText(QString::fromStdString(options_.DeletedCharAnsi));
    EditDeletedCharMultibyte->setText(QString::fromStdString(options_.DeletedCharMultibyte));
    (options_.DeletedUseMultiByte ? RadioMultibyte : RadioAnsi)->setChecked(true);
    CheckFindLostFiles->setChecked(options_.FindLostFiles);
    CheckSearchDeletedFolders->setChecked(options_.SearchDeletedFolders);
    CheckEstimateSizes->setChecked(options_.LostEstimateSizes);
    // The 9x services do not exist on the NT family: shown, kept, but not to be changed.
    const bool nt = IsWindowsNT(engine_);
    GroupBoxPhysical9X->setEnabled(!nt);
    GroupBoxLogical9X->setEnabled(!nt);
}

void TOptionsDialog::SetSampleFont(const QFont& font) {
    PanelSample->setFont(font);
    EditFont->setText(font.family());
}

// Opens the font dialog at the sample's current font. A cancelled dialog leaves the sample as it
// was.
void TOptionsDialog::ButtonSelectFontClick() {
    QFontDialog dialog(PanelSample->font(), this);
    // Clearing NoButtons keeps the OK and Cancel buttons, which the accept check below relies on.
    dialog.setOption(QFontDialog::NoButtons, false);
    if (dialog.exec() != QDialog::Accepted) return;
    QFont chosen = dialog.selectedFont();
    // Sizes from 8 to 14 points; no effects (colour, underline) are taken over.
    chosen.setPointSize(std::clamp(chosen.pointSize() > 0 ? chosen.pointSize() : 9, 8, 14));
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
    SetSampleFont(chosen);
}

// Overwrites each field it covers, without comparing against what was there. The font comes from
// the sample panel, not from EditFont's text.
void TOptionsDialog::ReadControls() {
    options_.UseINT13 = CheckInt13->isChecked();
    options_.UseINT13EXT = CheckInt13Ext->isChecked();
    options_.UseINT25 = CheckInt25->isChecked();
    options_.EnableWinErrorMsg = CheckWinErrorMsg->isChecked();
    options_.EnableCache = CheckCache->isChecked();
    options_.FileListFont = FontSpecOf(PanelSample->font());
    // Non-numeric text is stored as 0, and "512 bytes" as 512.
    options_.LostDefaultSize = LeadingNumber(EditLostDefaultSize->text());
    options_.DeletedCharAnsi = EditDeletedCharAnsi->text().toStdString();
    options_.DeletedCharMultibyte = EditDeletedCharMultibyte->text().toStdString();
    options_.DeletedUseMultiByte = RadioMultibyte->isChecked();
    options_.FindLostFiles = CheckFindLostFiles->isChecked();
    options_.SearchDeletedFolders = CheckSearchDeletedFolders->isChecked();
    options_.LostEstimateSizes = CheckEstimateSizes->isChecked();
}

// Only a Yes answer reads and stores the controls. Without a dialogs port, nothing is read or
// saved.
void TOptionsDialog::ButtonSaveClick() {
    auto* dialogs = engine_.Dialogs;
    const std::string text =
        "If you save the options any lost or deleted data\ron the system drive may be overwritten!\r\rAre you "
        "sure to proceed?";
    if (!dialogs || dialogs->AskYesNo("Warning", text) != Answer::Yes) return;
    ReadControls();
    options_.Save(engine_);
}

// The dialog lives on the stack, so ReadControls after exec still finds its controls. On Cancel
// the controls are not read, and the options keep whatever Save last put into them.
bool TOptionsDialog::Edit(EngineContext& engine, TOptions& options, QWidget* parent) {
    // The dialog reads into the options themselves, so after "&Save" and Cancel they hold
    // what the registry holds.
    TOptionsDialog dialog(engine, options, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.ReadControls();
    return true;
}

}  // namespace tarvik::ui
