#include "ui/TAboutDialog.h"

#include "app/core/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {
const char* const kNotice[] = {
    "Tarvik reads the disks it examines and never writes to them.",
    "Recovered files are written only into the folder you choose.",
    "Provided as is, without warranty of any kind.",
    "Help and updates: see the manual that the Help button opens.",
};
}

TAboutDialog::TAboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutDialog");
    setWindowTitle("About...");
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/icons/tarvik.png").pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Label1->setFont(big);
    layout->addWidget(Label1);

    auto* panel = new QFrame(this);
    panel->setObjectName("NoticePanel");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    auto* lines = new QVBoxLayout(panel);
    for (const char* text : kNotice) {
        auto* line = new QLabel(QString::fromUtf8(text), panel);
        line->setContextMenuPolicy(Qt::DefaultContextMenu);
        line->installEventFilter(this);
        lines->addWidget(line);
        noticeLines.append(line);
    }
    panel->installEventFilter(this);
    layout->addWidget(panel);

    contextMenu = new QMenu(this);
    contextMenu->addAction("Copy link", this, &TAboutDialog::CopyHTMLaddress1Click);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());
}

void TAboutDialog::showEvent(QShowEvent* event) {
    Label1->setText(QString(kProductName) + " " + QString::fromStdString(Settings().ProductVersion));
    QDialog::showEvent(event);
}

void TAboutDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    accept();
}

void TAboutDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) accept();
}

bool TAboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        menuLabel_ = qobject_cast<QLabel*>(watched);
        contextMenu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        menuLabel_ = nullptr;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutDialog::CopyHTMLaddress1Click() {
    if (menuLabel_) QApplication::clipboard()->setText(menuLabel_->text());
}

}  // namespace tarvik::ui
