#include "ui/ports/QtReadErrorPrompt.h"

#include <QMessageBox>
#include <QString>

namespace tarvik::ui {

namespace {
// The texts use CR LF line ends; the box wants LF.
QString boxText(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }
}  // namespace

ReadErrorAnswer QtReadErrorPrompt::Ask(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), boxText(text),
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    switch (box.exec()) {
    case QMessageBox::Retry: return ReadErrorAnswer::Retry;
    case QMessageBox::Ignore: return ReadErrorAnswer::Ignore;
    default: return ReadErrorAnswer::Abort;  // Abort, or the box closed otherwise
    }
}

void QtReadErrorPrompt::Warn(const std::string& caption, const std::string& text) {
    QMessageBox::warning(nullptr, QString::fromStdString(caption), boxText(text), QMessageBox::Ok);
}

}  // namespace tarvik::ui
