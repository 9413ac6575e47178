/*
 * Builds the Select FAT dialog, which the caller fills through FillModes and then runs with
 * Execute. FillModes remembers the copy count so that Execute turns the chosen index back into a
 * FAT mode with that same count. ComboChoice turns a combo's current index into a byte-sized
 * choice, and the drive dialog uses it too.
 */
#include "ui/fat/TFATSelectDialog.h"

#include "fat/FatMode.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::ui {

TFATSelectDialog::TFATSelectDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select FAT");
    setMinimumSize(310, 182);
    Label4 = new QLabel("The data to be read is determined via corresponding clusters from:");
    Label4->setWordWrap(true);
    Label5 = new QLabel("Note: Select 'no FAT' if data has been deleted or drive has been quick-formatted!");
    Label5->setWordWrap(true);
    // Not editable: a typed text could name no item, and the FAT reading must only ever get
    // an index of the list.
    ComboBoxFAT = new QComboBox;
    ComboBoxFAT->setEditable(false);
    Button1 = new QPushButton("OK");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel");
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label4);
    layout->addWidget(ComboBoxFAT);
    layout->addWidget(Label5);
    layout->addStretch();
    layout->addLayout(buttons);
}

// copies_ is kept so that Execute converts the chosen index with the copy count the items were
// built from.
void TFATSelectDialog::FillModes(std::uint8_t Copies, TFatMode Preset) {
    copies_ = Copies;
    ComboBoxFAT->clear();
    for (const std::string& choice : FatModeChoices(Copies, true)) ComboBoxFAT->addItem(QString::fromStdString(choice));
    ComboBoxFAT->setCurrentIndex(static_cast<int>(ChoiceOfFatMode(Preset, Copies, true)));
}

bool TFATSelectDialog::Execute() {
    if (exec() != QDialog::Accepted) return false;
    FatChoice = ComboChoice(*ComboBoxFAT);
    FatMode = FatModeOfChoice(FatChoice, copies_, true);
    return true;
}

std::uint8_t ComboChoice(const QComboBox& combo) {
    const int index = combo.currentIndex();
    // An index of -1 (empty combo), one past the items, or one above 255 gives 0; index 300 would
    // otherwise truncate to 44.
    if (index < 0 || index >= combo.count() || index > 255) return 0;
    return static_cast<std::uint8_t>(index);
}

}  // namespace tarvik::ui
