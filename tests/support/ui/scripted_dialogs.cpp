/*
 * Questions use up answers_ from the front while calls_ only grows until Reset, so answers must be
 * queued before the code that asks runs.
 */
#include "support/ui/scripted_dialogs.h"

namespace rezerv {

void ScriptedDialogs::Reset() {
  answers_.clear();
  calls_.clear();
}

bool ScriptedDialogs::AskYesNo(const std::string& title, const std::string& text) {
  calls_.push_back({Kind::kQuestion, title, text});
  // The question is already recorded, so an unscripted one still appears in calls().
  if (answers_.empty()) return false;
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

void ScriptedDialogs::ShowNotice(const std::string& text) {
  calls_.push_back({Kind::kNotice, {}, text});
}

void ScriptedDialogs::ShowError(const std::string& title, const std::string& text) {
  calls_.push_back({Kind::kError, title, text});
}

}  // namespace rezerv
