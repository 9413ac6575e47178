#include "ui/fat/TDirSelectDialog.h"

#include "ports/EngineContext.h"
#include "ui/fat/TFATSelectDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvik::ui {

namespace {

// The path with its folder separator at the end, as the label shows it and the save uses it.
QString withSeparator(QString path) {
    if (!path.endsWith('/')) path += '/';
    return path;
}

// The folder itself and every folder above it, from the root down.
QStringList foldersDownTo(const QString& path) {
    QStringList chain;
    QDir dir(path);
    for (;;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp()) break;
    }
    return chain;
}

}  // namespace

TDirSelectDialog::TDirSelectDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Select Directory...");
    Label1 = new QLabel("Directory:");
    Label2 = new QLabel;
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    ShellComboBox1 = new QComboBox;
    ShellComboBox1->setEditable(false);
    ShellTreeView1 = new QTreeView;
    ShellTreeView1->setModel(folders_);
    ShellTreeView1->setHeaderHidden(true);
    for (int column = 1; column < folders_->columnCount(); ++column) ShellTreeView1->hideColumn(column);
    ShellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ShellTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTreeView1->setAnimated(false);
    ShellTreeView1->viewport()->installEventFilter(this);  // a right click selects too

    Label3 = new QLabel("Notice: It is recommended to save the lost/deleted data on another drive! Otherwise other "
                        "lost/deleted data could be overwritten.");
    Label3->setWordWrap(true);
    Label3->setStyleSheet("color: #a01010;");
    Label4 = new QLabel("The data to be written are determined via corresponding clusters from:");
    Label4->setWordWrap(true);
    ComboBoxFAT = new QComboBox;
    ComboBoxFAT->setEditable(false);
    ComboBoxFAT->setMinimumWidth(160);
    Label4->setBuddy(ComboBoxFAT);
    Label5 = new QLabel("Note: Select 'no FAT' if data has been deleted or drive has been quick-formatted!");
    Label5->setWordWrap(true);
    ButtonNewFolder = new QPushButton("&New folder...");
    ButtonNewFolder->setAutoDefault(false);
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonNewFolder, &QPushButton::clicked, this, &TDirSelectDialog::ButtonNewFolderClick);

    auto* top = new QHBoxLayout;
    top->addWidget(Label1, 0, Qt::AlignTop);
    top->addWidget(Label2, 1);
    auto* fat = new QHBoxLayout;
    fat->addWidget(ComboBoxFAT);
    fat->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonNewFolder);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ShellComboBox1);
    layout->addWidget(ShellTreeView1, 1);
    layout->addWidget(Label3);
    layout->addWidget(Label4);
    layout->addLayout(fat);
    layout->addWidget(Label5);
    layout->addLayout(buttons);
    resize(414, 420);
    setMinimumSize(414, 314);

    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TreeChange(); });
    connect(ShellComboBox1, &QComboBox::activated, this, &TDirSelectDialog::ComboChange);
    SelectFolder(QDir::homePath());
}

bool TDirSelectDialog::SelectFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return false;
    const QModelIndex index = folders_->index(info.absoluteFilePath());
    if (!index.isValid()) return false;
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);  // expands the folders above it
    return true;
}

bool TDirSelectDialog::MakeFolder(const QString& name) {
    const QString parent = SelectedFolder();
    const QString trimmed = name.trimmed();
    // One plain name inside the selected folder: no separators, no way up or out.
    const bool plain = !trimmed.isEmpty() && trimmed != "." && trimmed != ".." && !trimmed.contains('/') &&
                       !trimmed.contains(QChar(0));
    const QString path = parent + (parent.endsWith('/') ? "" : "/") + trimmed;
    if (parent.isEmpty() || !plain || !QDir(parent).mkdir(trimmed)) {
        if (Engine) Engine->ShowMessageBox(MessageKind::Warning, "New folder",
                       "The folder \"" + trimmed.toStdString() + "\" could not be made in " + parent.toStdString() + ".");
        return false;
    }
    SelectFolder(path);
    return true;
}

void TDirSelectDialog::ButtonNewFolderClick() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, "New folder", "Name of the new folder in " + SelectedFolder() + ":",
                                               QLineEdit::Normal, "Recovered", &ok);
    if (ok) MakeFolder(name);
}

QString TDirSelectDialog::SelectedFolder() const {
    const QModelIndex index = ShellTreeView1->currentIndex();
    return index.isValid() ? folders_->filePath(index) : QString();
}

void TDirSelectDialog::TreeChange() {
    if (syncing_) return;
    const QString path = SelectedFolder();
    syncing_ = true;
    ShellComboBox1->clear();
    static const QFileIconProvider icons;
    const QStringList chain = path.isEmpty() ? QStringList() : foldersDownTo(path);
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString name = depth == 0 ? chain[depth] : QFileInfo(chain[depth]).fileName();
        // Indented like the tree, so the combo reads as the way down to the folder.
        ShellComboBox1->addItem(icons.icon(QFileIconProvider::Folder), QString(depth * 2, ' ') + name, chain[depth]);
    }
    ShellComboBox1->setCurrentIndex(int(chain.size()) - 1);
    syncing_ = false;
    ButtonOK->setEnabled(!path.isEmpty());
    UpdateLabel();
}

void TDirSelectDialog::ComboChange(int index) {
    if (syncing_ || index < 0) return;
    SelectFolder(ShellComboBox1->itemData(index).toString());
    UpdateLabel();
}

void TDirSelectDialog::UpdateLabel() {
    const QString path = ShellComboBox1->currentData().toString();
    Label2->setText(path.isEmpty() ? QString() : withSeparator(path));
}

bool TDirSelectDialog::Execute() {
    if (SelectedFolder().isEmpty() || !QFileInfo(SelectedFolder()).isDir()) SelectFolder(QDir::homePath());
    ShellTreeView1->setFocus();
    if (exec() != QDialog::Accepted) return false;
    const QString folder = SelectedFolder();
    if (folder.isEmpty()) return false;
    FatChoice = ComboChoice(*ComboBoxFAT);
    Directory = folder.toStdString();
    return true;
}

void TDirSelectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] {
        ShellTreeView1->scrollTo(ShellTreeView1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

bool TDirSelectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ShellTreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = ShellTreeView1->indexAt(mouse->position().toPoint());
            if (index.isValid()) ShellTreeView1->setCurrentIndex(index);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarvik::ui
