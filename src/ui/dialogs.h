#pragma once
// The message boxes of the windows: a Yes/No question, a notice and an error. The windows ask
// through this interface only, so that tests and tools answer from a script (ScriptedDialogs).
// Texts are UTF-8.

#include <string>

namespace rezerv {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A question with the buttons Yes and No and no icon; true for Yes.
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
  // A plain message with an OK button, titled with the application title.
  virtual void ShowNotice(const std::string& text) = 0;
  // An error message with an OK button.
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
};

// The system's message boxes, without an owner window; each waits for the user.
class QtDialogs final : public Dialogs {
 public:
  bool AskYesNo(const std::string& title, const std::string& text) override;
  void ShowNotice(const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;
};

}  // namespace rezerv
