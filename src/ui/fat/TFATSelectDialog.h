// "Select FAT": which FAT copy, or none, the file viewer follows a file's clusters through.
#pragma once

#include "devices/FatModeType.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarvik::ui {

class TFATSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFATSelectDialog(QWidget* parent = nullptr);

    // Filled by the caller: "no FAT (consecutive)", "FAT 1", ..., "free clusters only"
    // (FillModes does it).
    QComboBox* ComboBoxFAT;
    QLabel *Label4, *Label5;
    QPushButton *Button1, *Button2;
    // Valid after Execute returned true: an index of the combo's items, and the FAT mode it
    // stands for when FillModes filled the combo.
    std::uint8_t FatChoice = 0;
    TFatMode FatMode;

    // Fills the combo with the modes of a volume of Copies FAT copies, Preset chosen.
    void FillModes(std::uint8_t Copies, TFatMode Preset);
    bool Execute();

private:
    std::uint8_t copies_ = 0;
};

// The combo's index as a FAT choice: never outside the items it holds (0 when it has none).
std::uint8_t ComboChoice(const QComboBox& combo);

}  // namespace tarvik::ui
