// Message boxes and questions that the program puts to its user. The desktop program shows
// real boxes; the command line and the tests answer them in their own ways.
#pragma once

#include <string>

namespace tarvik {

enum class MessageKind { Information, Warning, Error };
enum class Answer { Yes, No, All, Cancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A plain box with an OK button.
    virtual void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) = 0;
    virtual Answer AskYesNo(const std::string& caption, const std::string& text) = 0;
    // Yes, No, or All (yes to this and every later question of the same kind).
    virtual Answer AskYesNoAll(const std::string& caption, const std::string& text) = 0;
};

}  // namespace tarvik
