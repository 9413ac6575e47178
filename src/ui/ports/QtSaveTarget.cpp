/*
 * Fills the folder dialog's FAT list with the engine's choices, runs the dialog and turns its
 * answer into a SaveTarget; the progress dialog is handed out unchanged.
 */
#include "ui/ports/QtSaveTarget.h"

#include "ui/TStatusDialog.h"
#include "ui/fat/TDirSelectDialog.h"

#include <QComboBox>

namespace tarvik::ui {

QtSaveTarget::QtSaveTarget(QWidget* browser, TStatusDialog* progress, const EngineContext* engine)
    : browser_(browser), progress_(progress), dialog_(std::make_unique<TDirSelectDialog>(browser)) {
    dialog_->Engine = engine;
}

QtSaveTarget::~QtSaveTarget() = default;

std::optional<SaveTarget> QtSaveTarget::ChooseTarget(const std::vector<std::string>& Choices, std::uint8_t Preset) {
    QComboBox& fat = *dialog_->ComboBoxFAT;
    fat.clear();
    for (const std::string& choice : Choices) fat.addItem(QString::fromStdString(choice));
    // A Preset past the list, say 3 with two choices, falls back to the first entry.
    fat.setCurrentIndex(Preset < fat.count() ? Preset : 0);
    if (!dialog_->Execute()) return std::nullopt;
    SaveTarget target;
    target.Folder = dialog_->Directory;
    // The folder always ends in a slash, so an empty answer becomes "/".
    if (target.Folder.empty() || target.Folder.back() != '/') target.Folder += '/';
    target.FatMode = dialog_->FatChoice;
    return target;
}

Progress* QtSaveTarget::SaveProgress() { return progress_; }

void QtSaveTarget::SetBrowserEnabled(bool Enabled) {
    if (browser_) SetWindowBusy(*browser_, !Enabled);
}

}  // namespace tarvik::ui
