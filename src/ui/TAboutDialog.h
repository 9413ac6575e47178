// The about dialog: the product's name and version, and a short notice whose lines can be
// copied from a context menu.
#pragma once

#include <QDialog>

class QLabel;
class QMenu;

namespace tarvik::ui {

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* parent = nullptr);

    QLabel* Label1;
    QList<QLabel*> noticeLines;
    QMenu* contextMenu;

public slots:
    // Puts the text of the label under the context menu on the clipboard.
    void CopyHTMLaddress1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* menuLabel_ = nullptr;
};

}  // namespace tarvik::ui
