#include "ui/ports/QtUserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik::ui {

namespace {
// The engine's texts break lines the DOS way ("\r\n", or "\r" alone); a box wants "\n".
QString boxText(const std::string& text) {
    QString out = QString::fromStdString(text);
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
}
}  // namespace

QWidget* QtUserDialogs::owner() const {
    // The window the user works in (the FAT browser or one of its dialogs) owns the box, so
    // that it shows above it rather than above the main window behind it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return parent_;
}

void QtUserDialogs::ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) {
    const auto icon = kind == MessageKind::Error     ? QMessageBox::Critical
                      : kind == MessageKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), boxText(text), QMessageBox::Ok, owner());
    box.exec();
}

Answer QtUserDialogs::AskYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(owner(), QString::fromStdString(caption), boxText(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Answer QtUserDialogs::AskYesNoAll(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), boxText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, owner());
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? Answer::Yes : answer == QMessageBox::YesToAll ? Answer::All : Answer::No;
}

}  // namespace tarvik::ui
