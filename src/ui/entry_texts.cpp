/*
 * Builds the display texts by rearranging characters, without parsing dates or using a locale.
 */
#include "ui/entry_texts.h"

#include "ui/qt_text.h"

namespace rezerv {

QString ShownModified(const std::string& modified) {
  if (modified.size() < 10 || modified[4] != '-' || modified[7] != '-') return Text(modified);
  return Text(modified.substr(8, 2) + "." + modified.substr(5, 2) + "." + modified.substr(0, 4) +
              modified.substr(10));
}

QString ShownBytes(uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  // Going from the right keeps later positions valid: 1234567 becomes "1234 567", then "1 234
  // 567".
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
  return Text(digits);
}

}  // namespace rezerv
