// "Options": the browser's font, the deleted character, the size of lost files, and the disk
// access switches (the Windows 9x ones shown but disabled on Linux).
#pragma once

#include "fat/Options.h"

#include <QDialog>
#include <QFont>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // engine: asks before "&Save" and shows a failed write.
    TOptionsDialog(EngineContext& engine, TOptions& options, QWidget* parent = nullptr);

    QTabWidget* PageControl;
    QLineEdit *EditFont, *EditDeletedCharAnsi, *EditDeletedCharMultibyte, *EditLostDefaultSize;
    QPushButton *ButtonSelectFont, *ButtonOK, *ButtonCancel, *ButtonSave;
    QLabel* PanelSample;
    QRadioButton *RadioAnsi, *RadioMultibyte;
    QCheckBox *CheckFindLostFiles, *CheckSearchDeletedFolders, *CheckEstimateSizes, *CheckInt13, *CheckInt13Ext, *CheckInt25, *CheckWinErrorMsg, *CheckCache;
    QGroupBox *GroupBoxPhysical9X, *GroupBoxLogical9X;

    // Copies every control into the options.
    void ReadControls();
    // Asks for a font (8 to 14 points) and puts it into the sample; tests call SetSampleFont.
    void ButtonSelectFontClick();
    void SetSampleFont(const QFont& font);
    void ButtonSaveClick();

    // Shows the dialog for the options: true when closed with OK, the options then holding
    // the dialog's values.
    static bool Edit(EngineContext& engine, TOptions& options, QWidget* parent);

private:
    void fill();
    EngineContext& engine_;
    TOptions& options_;
};

// The font of the browser's tree and list from the options' description, and back.
QFont FontOf(const TFontSpec& spec, const QFont& fallback);
TFontSpec FontSpecOf(const QFont& font);

// The number at the start of a text ("12ab" gives 12, no digits 0), as the default size field
// reads; digits beyond 32 bits saturate.
std::uint32_t LeadingNumber(const QString& text);

}  // namespace tarvik::ui
