#include "ui/ports/QtUserDialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace tarvik::ui {

void QtUserDialogs::ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) {
    const auto icon = kind == MessageKind::Error     ? QMessageBox::Critical
                      : kind == MessageKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, parent_);
    box.exec();
}

Answer QtUserDialogs::AskYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(parent_, QString::fromStdString(caption), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

Answer QtUserDialogs::AskYesNoAll(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, parent_);
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? Answer::Yes : answer == QMessageBox::YesToAll ? Answer::All : Answer::No;
}

}  // namespace tarvik::ui
