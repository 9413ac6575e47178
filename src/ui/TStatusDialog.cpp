#include "ui/TStatusDialog.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tarvik::ui {

TStatusDialog::TStatusDialog(QWidget* parent, const platform::Clock& clock) : QDialog(parent), Progress(clock) {
    setObjectName("StatusDialog");
    // Shown without exec, so the operation goes on; modal, so that no other window (nor a
    // modal dialog below it) holds the input while Cancel waits for it.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(313, 229);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 297, 173);
    auto label = [this](const char* name, int y, int height) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(24, y, 265, height);
        return l;
    };
    Label1 = label("Label1", 24, 33);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = label("Label2", 64, 16);
    Label3 = label("Label3", 88, 16);
    Label4 = label("Label4", 112, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(24, 136, 265, 18);
    ProgressBar1->setRange(0, 100);
    Label5 = label("Label5", 158, 16);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setGeometry(119, 192, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Cancel(); });
}

void TStatusDialog::PumpMessages() { QApplication::processEvents(); }

void TStatusDialog::showTexts() {
    setWindowTitle(QString::fromStdString(Caption()));
    Label1->setText(QString::fromStdString(Line(0)));
    Label2->setText(QString::fromStdString(Line(1)));
    Label3->setText(QString::fromStdString(Line(2)));
    Label4->setText(QString::fromStdString(Line(3)));
}

void TStatusDialog::showBar() {
    ProgressBar1->setVisible(BarVisible());
    ProgressBar1->setValue(BarPercent());
}

void TStatusDialog::showTimeLeft() { Label5->setText(QString::fromStdString(TimeLeftText())); }

void TStatusDialog::showWindow(bool visible) {
    if (visible)
        show();
    else
        hide();
}

void TStatusDialog::reject() { Cancel(); }

void SetWindowBusy(QWidget& window, bool busy) {
    window.setEnabled(!busy);
    // A disabled window disables its child windows too; an enabled child window is allowed.
    if (busy)
        for (TStatusDialog* progress : window.findChildren<TStatusDialog*>()) progress->setEnabled(true);
}

}  // namespace tarvik::ui
