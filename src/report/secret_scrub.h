#pragma once
// Keeping the SMTP password out of what the program shows and logs of the server's replies. A
// server may repeat what the client sent: the password as typed, or as the AUTH exchange
// carried it, in base64 (LOGIN sends the password alone, PLAIN sends "authzid NUL user NUL
// password" in one piece).

#include <string>
#include <string_view>
#include <vector>

namespace rezerv {

// The forms in which the password travels in a login of that user: as typed, base64 of it
// (LOGIN), base64 of NUL user NUL password and of user NUL user NUL password (PLAIN, without and
// with the user as authzid); none for an empty password. Longest first.
std::vector<std::string> SecretForms(std::string_view user, std::string_view password);

// The text with every occurrence of each form replaced by "***".
std::string ScrubSecrets(std::string text, const std::vector<std::string>& forms);

}  // namespace rezerv
