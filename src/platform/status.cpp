/*
 * Looks an errno value up in a small fixed table by linear search, and asks the C library about
 * any number not found there.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace rezerv::platform {

namespace {

struct Translated {
  int error;
  const char* text;
};

constexpr Translated kTranslated[] = {
    {ENOENT, "Нет такого файла или каталога"},
    {EACCES, "Отказано в доступе"},
    {EPERM, "Операция не позволена"},
    {ENOSPC, "На устройстве не осталось свободного места"},
#ifdef EDQUOT
    {EDQUOT, "Превышена дисковая квота"},
#endif
    {EROFS, "Файловая система доступна только для чтения"},
    {EBUSY, "Устройство или ресурс занято"},
    {ENAMETOOLONG, "Слишком длинное имя файла"},
    {EEXIST, "Файл существует"},
};

}  // namespace

std::string SystemErrorText(int error) {
  for (const Translated& t : kTranslated) {
    if (t.error == error) return std::string(t.text) + " (errno " + std::to_string(error) + ")";
  }
  // No number is added on this path. The text is copied into the returned string at once, as a
  // later strerror call may overwrite its buffer.
  return std::strerror(error);
}

}  // namespace rezerv::platform
