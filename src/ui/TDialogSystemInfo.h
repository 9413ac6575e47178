// "System Information": four pages of report lists about this machine (hardware, software,
// the mounted drives, the environment), filled once when the dialog is made.
#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TDialogSystemInfo : public QDialog {
    Q_OBJECT
public:
    // engine: whose disk paths tell whether the platform is of the NT family.
    explicit TDialogSystemInfo(EngineContext& engine, QWidget* parent = nullptr);

    QTabWidget* PageControl;
    QTreeWidget *ListView1, *ListView2, *ListView3, *ListView4;
    QPushButton* ButtonOK;

    // Shows the dialog modally; true when it was closed with OK.
    bool ShowSystemInfo();
    // OK is the cancel button as well: Escape and the close box close with OK.
    void reject() override { accept(); }

private:
    void FormCreate(EngineContext& engine);
};

}  // namespace tarvik::ui
