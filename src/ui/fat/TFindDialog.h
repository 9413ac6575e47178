// "Find": the window of the browser's find command and the desktop form of the find port.
// It asks for a name mask, waits in its own event loop until the user starts or cancels,
// then stays open while the drive walks its folders: it shows the folder being scanned,
// lists the matching names and carries the Cancel flag. The search itself is the drive's.
#pragma once

#include "ports/FindDialog.h"

#include <QDialog>
#include <QEventLoop>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvik::ui {

class TFindDialog : public QDialog, public FindDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *LabelScanning, *LabelHits;
    QLineEdit* EditName;
    QListWidget* ListBoxFound;
    QPushButton *ButtonStart, *ButtonCancel;

    bool Started = false;

    // The find port.
    bool Execute() override;
    std::string Mask() const override { return mask_; }
    void SetScanning(const std::string& Path) override;
    void AddHit(const FindHit& Hit) override;
    bool Cancelled() const override { return cancelled_; }
    void Hide() override;

    // The row shown at the top of the hit list.
    int TopIndex() const;

public slots:
    void ButtonStartClick();
    void ButtonCancelClick();

protected:
    // Escape and the close box cancel, as the Cancel button does; the dialog hides when the
    // wait or the search ends.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // Hidden from outside while it waits (its browser closed): that is a cancel, or the wait
    // would go on with nothing to end it.
    void hideEvent(QHideEvent* event) override;

private:
    std::string mask_;
    bool cancelled_ = false;
    bool running_ = false;  // between Execute and Hide
    QEventLoop wait_;
};

}  // namespace tarvik::ui
