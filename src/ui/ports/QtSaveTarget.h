// The save command's questions in the desktop program: the target folder and the FAT copy to
// follow, asked in the directory dialog (which keeps the last chosen folder for the next
// save); the progress dialog of the run; the browser kept disabled while it runs.
#pragma once

#include "ports/SaveTarget.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TStatusDialog;
class TDirSelectDialog;

class QtSaveTarget : public SaveTargetDialog {
public:
    // engine: where the folder dialog's warnings go.
    QtSaveTarget(QWidget* browser, TStatusDialog* progress, const EngineContext* engine = nullptr);
    ~QtSaveTarget() override;

    std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>& Choices, std::uint8_t Preset) override;
    Progress* SaveProgress() override;
    void SetBrowserEnabled(bool Enabled) override;

    TDirSelectDialog& dialog() { return *dialog_; }

private:
    QPointer<QWidget> browser_;
    TStatusDialog* progress_;
    std::unique_ptr<TDirSelectDialog> dialog_;
};

}  // namespace tarvik::ui
