// "Find": asks for a name mask, then stays open, modeless, while the drive walks its folders:
// it shows the folder being scanned, lists the hits and carries the Cancel flag.
#pragma once

#include "ports/FindDialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvik::ui {

class TFindDialog : public QDialog, public FindDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QLineEdit* EditName;
    QLabel *LabelScanning, *LabelHits;
    QListWidget* ListBoxFound;
    QPushButton *ButtonStart, *ButtonCancel;

    // FindDialog
    bool Execute() override;
    std::string Mask() const override { return mask_; }
    void SetScanning(const std::string& Path) override;
    void AddHit(const FindHit& Hit) override;
    bool Cancelled() const override { return cancelled_; }
    void Hide() override { hide(); }

public slots:
    void ButtonStartClick();
    void ButtonCancelClick() { cancelled_ = true; }

protected:
    void reject() override { ButtonCancelClick(); }  // Escape and the close box cancel

private:
    std::string mask_;
    bool started_ = false;
    bool cancelled_ = false;
};

}  // namespace tarvik::ui
