/*
 * Carries the lost-data search's questions between the engine and the cluster dialog: the cluster
 * range goes into the dialog and comes back only when accepted, the file settings come from three
 * browser options, and the browser is marked busy while disabled.
 */
#include "ui/ports/QtLostData.h"

#include "fat/Options.h"
#include "ui/TStatusDialog.h"
#include "ui/fat/TClusterDialog.h"

namespace tarvik::ui {

QtLostData::QtLostData(QWidget* browser, const TOptions& options, const EngineContext* engine)
    : browser_(browser), options_(options), dialog_(std::make_unique<TClusterDialog>(browser)) {
    dialog_->Engine = engine;
}

QtLostData::~QtLostData() = default;

// When the dialog is cancelled, Range keeps its values; MaxCluster and BytesPerCluster only go
// into the dialog.
bool QtLostData::ChooseClusterRange(ClusterRange& Range) {
    dialog_->MaxCluster = Range.MaxCluster;
    dialog_->StartCluster = Range.StartCluster;
    dialog_->EndCluster = Range.EndCluster;
    dialog_->BytesPerCluster = Range.BytesPerCluster;
    if (!dialog_->Execute()) return false;
    Range.StartCluster = dialog_->StartCluster;
    Range.EndCluster = dialog_->EndCluster;
    return true;
}

LostFileSettings QtLostData::FileSettings() const {
    return {options_.FindLostFiles, options_.LostDefaultSize, options_.LostEstimateSizes};
}

void QtLostData::SetBrowserEnabled(bool Enabled) {
    if (browser_) SetWindowBusy(*browser_, !Enabled);
}

}  // namespace tarvik::ui
