// The save command's questions in the desktop program: the target folder and the FAT copy to
// follow, asked in one small dialog; the progress dialog of the run; the browser kept
// disabled while it runs.
#pragma once

#include "ports/SaveTarget.h"

#include <QPointer>
#include <QWidget>

namespace tarvik::ui {

class TStatusDialog;

class QtSaveTarget : public SaveTargetDialog {
public:
    QtSaveTarget(QWidget* browser, TStatusDialog* progress) : browser_(browser), progress_(progress) {}

    std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>& Choices, std::uint8_t Preset) override;
    Progress* SaveProgress() override;
    void SetBrowserEnabled(bool Enabled) override;

private:
    QPointer<QWidget> browser_;
    TStatusDialog* progress_;
    QString lastFolder_;
};

}  // namespace tarvik::ui
