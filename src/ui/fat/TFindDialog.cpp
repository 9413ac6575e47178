#include "ui/fat/TFindDialog.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik::ui {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Find");
    resize(316, 308);
    setModal(false);
    EditName = new QLineEdit;
    auto* tip = new QLabel("Use file mask to search for all files that match the file mask (e.g. '*NOTE*.TXT' will "
                           "search all .TXT-files including the word 'NOTE' )");
    tip->setWordWrap(true);
    LabelScanning = new QLabel;
    LabelScanning->setMinimumWidth(200);
    LabelHits = new QLabel;
    ListBoxFound = new QListWidget;
    ListBoxFound->setFixedHeight(5 * ListBoxFound->fontMetrics().height() + 8);  // five lines
    ButtonStart = new QPushButton("&Start");
    ButtonStart->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Name:"), 0, 0);
    grid->addWidget(EditName, 0, 1);
    grid->addWidget(new QLabel("Tip:"), 1, 0, Qt::AlignTop);
    grid->addWidget(tip, 1, 1);
    grid->addWidget(new QLabel("Scanning:"), 2, 0);
    grid->addWidget(LabelScanning, 2, 1);
    grid->addWidget(new QLabel("Hits:"), 3, 0);
    grid->addWidget(LabelHits, 3, 1);
    grid->addWidget(new QLabel("Found:"), 4, 0, Qt::AlignTop);
    grid->addWidget(ListBoxFound, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonStart);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    connect(ButtonStart, &QPushButton::clicked, this, &TFindDialog::ButtonStartClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFindDialog::ButtonCancelClick);
}

bool TFindDialog::Execute() {
    cancelled_ = false;
    started_ = false;
    ButtonStart->setEnabled(true);
    EditName->setEnabled(true);
    LabelScanning->clear();
    LabelHits->clear();
    ListBoxFound->clear();
    show();
    raise();
    EditName->setFocus();
    // The window thread waits here for Start or Cancel, handling events meanwhile.
    while (!cancelled_ && !started_) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (cancelled_) hide();
    return started_ && !cancelled_;
}

void TFindDialog::ButtonStartClick() {
    EditName->setEnabled(false);
    ButtonStart->setEnabled(false);
    ButtonCancel->setFocus();
    mask_ = NormaliseFindMask(EditName->text().toStdString());
    started_ = true;
}

void TFindDialog::SetScanning(const std::string& Path) { LabelScanning->setText(QString::fromStdString(Path)); }

void TFindDialog::AddHit(const FindHit& Hit) {
    ListBoxFound->addItem(QString::fromStdString(Hit.Name));
    ListBoxFound->scrollToBottom();  // the last five hits show
    LabelHits->setText(QString::number(ListBoxFound->count()));
}

}  // namespace tarvik::ui
