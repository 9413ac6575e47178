#include "ui/fat/TWelcomeDialog.h"

#include "ui/fat/TDriveDlg.h"
#include "ui/fat/TMainForm_FAT.h"
#include "ui/fat/WelcomePictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {

constexpr int kTaskPicture = 48;

QPushButton* taskButton(WelcomePicture picture, const QString& accessibleName) {
    auto* button = new QPushButton;
    button->setIcon(QIcon(welcomePicture(picture, kTaskPicture)));
    button->setIconSize(QSize(kTaskPicture, kTaskPicture));
    button->setFixedSize(kTaskPicture + 20, kTaskPicture + 20);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoDefault(false);  // Enter belongs to Close unless a task button has the focus
    return button;
}

// A heading in bold, an optional note under it, then the steps as bullet lines.
QLabel* taskText(const QString& heading, const QString& note, const QStringList& steps) {
    QString html = "<b>" + heading.toHtmlEscaped() + "</b>";
    if (!note.isEmpty()) html += "<br><span style='color:#505050'>" + note.toHtmlEscaped() + "</span>";
    for (const QString& step : steps) html += "<br>&nbsp;&bull;&nbsp;" + step.toHtmlEscaped();
    auto* label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

TWelcomeDialog::TWelcomeDialog(TMainForm_FAT& browser) : QDialog(&browser), browser_(browser) {
    setWindowTitle("Welcome to Data Recovery");
    // Only the close box: no help or size buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ButtonUndelete = taskButton(WelcomePicture::Undelete, "Recover deleted files");
    ButtonFindLostData = taskButton(WelcomePicture::FindLostData, "Find lost data");
    ButtonFindLostDrive = taskButton(WelcomePicture::FindLostDrive, "Find lost drive");
    BitBtn4 = new QPushButton("Help!");
    BitBtn4->setAutoDefault(false);
    OKBtn = new QPushButton("Close");
    OKBtn->setDefault(true);
    Image1 = new QLabel;
    Image1->setPixmap(welcomePicture(WelcomePicture::Rescue, 96));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* tasks = new QGridLayout;
    tasks->setHorizontalSpacing(14);
    tasks->setVerticalSpacing(14);
    tasks->addWidget(ButtonUndelete, 0, 0, Qt::AlignTop);
    tasks->addWidget(taskText("Recover deleted files", {},
                              {"Select logical drive", "Select your files in folder 'Deleted'", "Save your files"}),
                     0, 1);
    tasks->addWidget(ButtonFindLostData, 1, 0, Qt::AlignTop);
    tasks->addWidget(taskText("Find lost data", "(if data is lost due to quick-formatting, system crash, etc.)",
                              {"Select logical drive", "Find lost data", "Select your files in folder 'Lost'",
                               "Save your files"}),
                     1, 1);
    tasks->addWidget(ButtonFindLostDrive, 2, 0, Qt::AlignTop);
    tasks->addWidget(taskText("Find lost drive", "(e.g. if the partition table is lost)",
                              {"Select physical drive", "Find logical drive", "Select your files in folder 'Root'",
                               "Save your files"}),
                     2, 1);
    tasks->setColumnStretch(1, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(tasks, 1);
    body->addSpacing(12);
    body->addWidget(Image1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(OKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(470);
    setFixedSize(sizeHint().expandedTo(QSize(470, 0)));

    connect(ButtonUndelete, &QPushButton::clicked, this, &TWelcomeDialog::ButtonUndeleteClick);
    connect(ButtonFindLostData, &QPushButton::clicked, this, &TWelcomeDialog::ButtonFindLostDataClick);
    connect(ButtonFindLostDrive, &QPushButton::clicked, this, &TWelcomeDialog::ButtonFindLostDriveClick);
    connect(BitBtn4, &QPushButton::clicked, this, &TWelcomeDialog::BitBtn4Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

bool TWelcomeDialog::ShowWelcome() {
    OKBtn->setFocus();
    return exec() == QDialog::Accepted;
}

void TWelcomeDialog::reject() { accept(); }

void TWelcomeDialog::ButtonUndeleteClick() {
    hide();
    browser_.MenuDriveClick();
    if (browser_.Notebook1->currentWidget() == browser_.BrowserPage && browser_.DeletedNode) {
        browser_.TreeView->setFocus();
        browser_.TreeView->setCurrentItem(browser_.DeletedNode);
        browser_.DeletedNode->setExpanded(true);
    }
    done(QDialog::Accepted);
}

void TWelcomeDialog::ButtonFindLostDataClick() {
    hide();
    browser_.MenuDriveClick();
    if (browser_.ButtonFindLostData->isEnabled() && browser_.LostNode) {
        browser_.TreeView->setCurrentItem(browser_.LostNode);
        browser_.TreeView->setFocus();
        browser_.MenuFindLostDataClick();
    }
    done(QDialog::Accepted);
}

void TWelcomeDialog::ButtonFindLostDriveClick() {
    hide();
    TDriveDlg& drives = browser_.driveDialog();
    drives.PageControl1->setCurrentWidget(drives.TabSheetPhysicalDrv);
    browser_.MenuDriveClick();
    if (browser_.Notebook1->currentWidget() == browser_.BrowserPage && browser_.RootNode) {
        browser_.TreeView->setCurrentItem(browser_.RootNode);
        browser_.TreeView->setFocus();
        browser_.RootNode->setExpanded(true);
    }
    done(QDialog::Accepted);
}

void TWelcomeDialog::BitBtn4Click() { browser_.MenuHelpTopicClick(); }

}  // namespace tarvik::ui
