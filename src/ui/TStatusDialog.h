// The progress dialog: caption, four text lines, a percentage bar, the time left and Cancel
// (Escape presses it). The running operation keeps it alive with PumpMessages. While shown it
// is the one window that takes input, above the browser and above a modal dialog that started
// the operation (the drive dialog's lost-drive search), so that Cancel can always be pressed.
#pragma once

#include "ports/Progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvik::ui {

class TStatusDialog : public QDialog, public Progress {
    Q_OBJECT
public:
    explicit TStatusDialog(QWidget* parent = nullptr,
                           const platform::Clock& clock = platform::steadyClock());

    void PumpMessages() override;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QProgressBar* ProgressBar1;
    QPushButton* CancelBtn;

protected:
    void showTexts() override;
    void showBar() override;
    void showTimeLeft() override;
    void showWindow(bool visible) override;
    void reject() override;  // Escape and the close box cancel, as the button does
};

// Disables a window while a long operation runs (busy) or enables it again. The progress
// dialogs it owns stay enabled, so that their Cancel still takes the click.
void SetWindowBusy(QWidget& window, bool busy);

}  // namespace tarvik::ui
