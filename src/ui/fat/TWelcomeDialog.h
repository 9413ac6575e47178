// "Welcome to Data Recovery": greets the user of the FAT browser with its three main tasks
// and starts one of them at once: recover deleted files (a logical drive, then its Deleted
// folder), find lost data (a logical drive, then the lost-data search), find a lost drive
// (the drive dialog on its physical page, then the Root folder). "Help!" opens the help
// pages and leaves the dialog open; "Close", Escape and Enter close it.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarvik::ui {

class TMainForm_FAT;

class TWelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TWelcomeDialog(TMainForm_FAT& browser);

    QPushButton *ButtonUndelete, *ButtonFindLostData, *ButtonFindLostDrive, *BitBtn4, *OKBtn;
    QLabel* Image1;

    // Shows the dialog modally; true when it closed with the OK result, which every way of
    // closing it gives (Close, Escape, the close box and the three task buttons).
    bool ShowWelcome();

public slots:
    void ButtonUndeleteClick();
    void ButtonFindLostDataClick();
    void ButtonFindLostDriveClick();
    void BitBtn4Click();

protected:
    // "Close" is also the cancel button: Escape and the close box close with OK too.
    void reject() override;

private:
    TMainForm_FAT& browser_;
};

}  // namespace tarvik::ui
