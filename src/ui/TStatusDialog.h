// The progress dialog: caption, four text lines, a percentage bar, the time left and Cancel
// (Escape presses it). Modeless; the running operation keeps it alive with PumpMessages.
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
                           const platform::Clock& clock = platform::systemClock());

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

}  // namespace tarvik::ui
