#include "ui/fat/TFindDialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {
constexpr int kVisibleHits = 5;
}  // namespace

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Find");
    // The browser repaints while the dialog waits and searches, but takes no input: a rescan
    // or a lost-data search there would free or change the folders the walk is in.
    setWindowModality(Qt::WindowModal);
    Label1 = new QLabel("&Name:");
    EditName = new QLineEdit;
    Label1->setBuddy(EditName);
    Label4 = new QLabel("Tip:");
    Label6 = new QLabel("Use file mask to search for all files that match the file mask (e.g. '*NOTE*.TXT' will "
                        "search all .TXT-files including the word 'NOTE' )");
    Label6->setWordWrap(true);
    Label3 = new QLabel("Scanning:");
    LabelScanning = new QLabel;
    LabelScanning->setTextFormat(Qt::PlainText);
    LabelScanning->setMinimumWidth(200);
    Label5 = new QLabel("Hits:");
    LabelHits = new QLabel;
    Label2 = new QLabel("Found:");
    ListBoxFound = new QListWidget;
    ListBoxFound->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ListBoxFound->setUniformItemSizes(true);
    ListBoxFound->setSelectionMode(QAbstractItemView::NoSelection);
    ListBoxFound->setFocusPolicy(Qt::NoFocus);
    // Exactly five lines high, so that the last five hits are what shows.
    ListBoxFound->addItem("X");
    const int line = ListBoxFound->sizeHintForRow(0);  // the frame and a pixel of air added below
    ListBoxFound->clear();
    ListBoxFound->setFixedHeight(line * kVisibleHits + 2 * ListBoxFound->frameWidth() + 1);
    // Each line keeps its height while its value is empty, so the form does not jump when
    // the search fills it; labels sit on the first line of what they name.
    const int textLine = LabelScanning->fontMetrics().height();
    for (QLabel* value : {LabelScanning, LabelHits}) value->setMinimumHeight(textLine);
    for (QLabel* label : {Label1, Label4, Label3, Label5, Label2, LabelScanning, LabelHits})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* bevel = new QFrame;
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(bevel);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(EditName, 0, 1);
    grid->addWidget(Label4, 1, 0);
    grid->addWidget(Label6, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(LabelScanning, 2, 1);
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(LabelHits, 3, 1);
    grid->addWidget(Label2, 4, 0);
    grid->addWidget(ListBoxFound, 4, 1);
    grid->setColumnStretch(1, 1);

    ButtonStart = new QPushButton("&Start");
    ButtonStart->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    connect(ButtonStart, &QPushButton::clicked, this, &TFindDialog::ButtonStartClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFindDialog::ButtonCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonStart);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    resize(316, 308);
    setMinimumWidth(316);
}

bool TFindDialog::Execute() {
    // A find already waiting or running keeps its dialog: a second one does not start.
    if (running_) return false;
    cancelled_ = false;
    Started = false;
    running_ = true;
    ButtonStart->setEnabled(true);
    EditName->setEnabled(true);
    LabelScanning->clear();
    LabelHits->clear();
    ListBoxFound->clear();
    show();
    raise();
    activateWindow();
    EditName->setFocus();
    EditName->selectAll();  // the previous mask stays, ready to be typed over
    if (!Started && !cancelled_) wait_.exec();
    // The loop also ends when the program quits: that is no start.
    if (!Started) cancelled_ = true;
    if (cancelled_ && !Started) Hide();
    return Started;
}

void TFindDialog::ButtonStartClick() {
    if (!running_ || Started) return;
    EditName->setEnabled(false);
    ButtonStart->setEnabled(false);
    ButtonCancel->setFocus();
    mask_ = NormaliseFindMask(EditName->text().toStdString());
    Started = true;
    wait_.quit();
}

void TFindDialog::ButtonCancelClick() {
    cancelled_ = true;
    wait_.quit();
}

void TFindDialog::SetScanning(const std::string& Path) { LabelScanning->setText(QString::fromStdString(Path)); }

void TFindDialog::AddHit(const FindHit& Hit) {
    ListBoxFound->addItem(QString::fromStdString(Hit.Name));
    const int count = ListBoxFound->count();
    if (count > kVisibleHits) {
        // Lays the list out first, so the scroll range already counts the new line.
        ListBoxFound->scrollToItem(ListBoxFound->item(count - 1), QAbstractItemView::PositionAtBottom);
        ListBoxFound->verticalScrollBar()->setValue(count - kVisibleHits);
    }
    LabelHits->setText(QString::number(count));
}

int TFindDialog::TopIndex() const {
    const QModelIndex top = ListBoxFound->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : -1;
}

void TFindDialog::Hide() {
    running_ = false;
    hide();
}

void TFindDialog::reject() { ButtonCancelClick(); }

void TFindDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (running_ && !Started) ButtonCancelClick();
}

void TFindDialog::closeEvent(QCloseEvent* event) {
    ButtonCancelClick();
    event->ignore();
}

}  // namespace tarvik::ui
