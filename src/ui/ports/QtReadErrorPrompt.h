// The read-error port of the desktop program: the Abort, Retry or Ignore question as a
// modal message box without owner and with a warning icon, and the OK-only warning box.
#pragma once

#include "ports/ReadErrorPrompt.h"

namespace tarvik::ui {

class QtReadErrorPrompt : public ReadErrorPrompt {
public:
    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;
    void Warn(const std::string& caption, const std::string& text) override;
};

}  // namespace tarvik::ui
