// The lost-data search's questions in the desktop program: the cluster range in the cluster
// dialog (made once, so it keeps its sliders between searches), the browser's options, and
// the browser kept disabled while the search runs.
#pragma once

#include "ports/LostDataDialog.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tarvik {
class TOptions;
}

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TClusterDialog;

class QtLostData : public LostDataDialog {
public:
    // engine: where the cluster dialog's warnings go.
    QtLostData(QWidget* browser, const TOptions& options, const EngineContext* engine = nullptr);
    ~QtLostData() override;

    bool ChooseClusterRange(ClusterRange& Range) override;
    LostFileSettings FileSettings() const override;
    void SetBrowserEnabled(bool Enabled) override;

    TClusterDialog& dialog() { return *dialog_; }

private:
    QPointer<QWidget> browser_;
    const TOptions& options_;
    std::unique_ptr<TClusterDialog> dialog_;
};

}  // namespace tarvik::ui
