// Message boxes of the desktop program.
#pragma once

#include "ports/UserDialogs.h"

class QWidget;

namespace tarvik::ui {

class QtUserDialogs : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
    Answer AskYesNo(const std::string& caption, const std::string& text) override;
    Answer AskYesNoAll(const std::string& caption, const std::string& text) override;

private:
    // Picks the active modal widget, else the active window, else parent_.
    QWidget* owner() const;
    // The boxes' last-resort owner, used only when no modal or active window exists; may be null.
    QWidget* parent_;
};

}  // namespace tarvik::ui
