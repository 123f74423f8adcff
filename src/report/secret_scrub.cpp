/*
 * Builds the password's forms for one login and replaces them in a text, form by form in the order
 * given.
 */
#include "report/secret_scrub.h"

#include <algorithm>

#include "report/base64.h"

namespace rezerv {

std::vector<std::string> SecretForms(std::string_view user, std::string_view password) {
  // An empty form would match at every position, and the loop in ScrubSecrets would never end.
  if (password.empty()) return {};
  const std::string nul(1, '\0');
  const std::string plain = nul + std::string(user) + nul + std::string(password);
  std::vector<std::string> forms = {std::string(password), Base64(password), Base64(plain),
                                    Base64(std::string(user) + plain)};
  // With "backup" as user, the longest form ends in the shorter PLAIN form; replacing that one
  // first would leave "YmFja3Vw***".
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return forms;
}

std::string ScrubSecrets(std::string text, const std::vector<std::string>& forms) {
  for (const std::string& form : forms) {
    // The search resumes behind the "***", so a password such as "*" is not found again in its own
    // replacement.
    for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3)) {
      text.replace(at, form.size(), "***");
    }
  }
  return text;
}

}  // namespace rezerv
