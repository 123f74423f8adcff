/*
 * Turns a typed password into an encrypted text for the configuration file and back, with a key
 * kept in a file of its own. Seal() prepares libsodium, gets the key through EnsureKey(), encrypts
 * and encodes; Open() undoes this but goes through LoadKey() alone, so reading leaves the disk as
 * it was. KeyProblem() runs the same preparation as Seal() ahead of time and turns its exception
 * into text. The key is cached in key_, and an empty key_ means that there is none; tried_loading_
 * limits each object to one attempt at reading the file.
 */
#include "config/password_vault.h"

#include <sodium.h>

#include <algorithm>

#include "core/task_record.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace rezerv {

namespace {

constexpr std::string_view kKeyFileName = "password.key";
constexpr std::string_view kFolderName = "rezerv";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

void InitSodium() {
  // The static makes sodium_init() run once per process, also with several threads. It returns 0
  // on success, 1 when already initialised and -1 on failure; after a failure each call throws
  // again.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw Error("Не удалось инициализировать библиотеку шифрования");
}

unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// nonce || ciphertext of a stored value in the sealed form; std::nullopt for any other text.
std::optional<std::string> SealedBytes(std::string_view stored) {
  if (!IsSealedPassword(stored)) return std::nullopt;
  const std::string_view text = stored.substr(kSealedPasswordMark.size());
  // An upper bound for the decoded size: 64 characters give room for 64 / 4 * 3 + 3 = 51 bytes, of
  // which 48 are used.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, decoding stops at a foreign character without reporting an error,
  // so the pointer must be compared with the end of the text. The minimum of 24 + 16 bytes keeps
  // the size subtraction in Open() from wrapping below zero.
  if (sodium_base642bin(Bytes(bytes), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, kBase64) != 0 ||
      end != text.data() + text.size() ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::string FolderPath(const std::string& path) {
  return platform::EndsWithSeparator(path) ? path : platform::WithSeparator(path);
}

// A variable or home folder that is set to an absolute path.
bool IsAbsolute(const std::optional<std::string>& path) {
  return path && platform::IsAbsolutePath(*path);
}

}  // namespace

PasswordVault::PasswordVault(platform::System& system) : system_(system) {}

std::optional<std::string> PasswordVault::KeyFolder() {
#ifdef _WIN32
  // %APPDATA%, else the application data folder of the user's profile.
  std::optional<std::string> base = system_.Environment("APPDATA");
  if (!IsAbsolute(base)) base = system_.UserHomeDirectory();
  if (!IsAbsolute(base)) return std::nullopt;
#else
  // The service's own state folder, which systemd makes writable for the service's user.
  if (std::optional<std::string> state = system_.Environment("STATE_DIRECTORY")) {
    // Without a colon find() gives npos and the minimum keeps the whole text; "/a:/b" is cut to
    // "/a".
    state->resize(std::min(state->size(), state->find(':')));
    // The key goes straight into this folder, without the subfolder that the other locations get.
    if (IsAbsolute(state)) return FolderPath(*state);
  }
  std::optional<std::string> base = system_.Environment("XDG_CONFIG_HOME");
  if (!IsAbsolute(base)) {
    std::optional<std::string> home = system_.Environment("HOME");
    if (!IsAbsolute(home)) home = system_.UserHomeDirectory();
    if (!IsAbsolute(home)) return std::nullopt;
    // A home of /home/u gives /home/u/.config/ here and /home/u/.config/rezerv/ below.
    base = FolderPath(*home) + platform::WithSeparator(".config");
  }
#endif
  return FolderPath(*base) + platform::WithSeparator(kFolderName);
}

std::optional<std::string> PasswordVault::KeyPath() {
  std::optional<std::string> folder = KeyFolder();
  if (!folder) return std::nullopt;
  return *folder + std::string(kKeyFileName);
}

bool PasswordVault::LoadKey() {
  if (tried_loading_) return !key_.empty();
  // Set before the attempt, so a failed one is not repeated either. A key that EnsureKey() creates
  // later is still found, because the early return looks at key_.
  tried_loading_ = true;
  std::optional<std::string> path = KeyPath();
  if (!path) return false;
  try {
    std::optional<std::string> bytes = system_.ReadFile(*path);
    // A file of the wrong size leaves key_ empty, just as a missing one does; EnsureKey() tells
    // the two apart.
    if (bytes && bytes->size() == crypto_secretbox_KEYBYTES) key_ = std::move(*bytes);
  } catch (const Error&) {
    // An unreadable key file opens nothing.
  }
  return !key_.empty();
}

void PasswordVault::EnsureKey() {
  if (LoadKey()) return;
  std::optional<std::string> path = KeyPath();
  if (!path) throw Error("Не удалось определить папку настроек пользователя для ключа паролей");
  // The load has failed, so a file found here is unreadable or of the wrong size. Writing a new
  // key over it would make passwords sealed under the old one impossible to open.
  if (system_.FileExists(*path)) throw Error("Файл ключа паролей непригоден: " + *path);

  const std::string folder = platform::FolderOf(*path);
  if (!system_.DirectoryExists(folder)) {
    // The folder ends with a separator, which is dropped first so that FolderOf() goes one level
    // up: /home/u/.config/rezerv/ gives /home/u/.config/. Only this one level above is created
    // when absent.
    const std::string parent = platform::FolderOf(folder.substr(0, folder.size() - 1));
    platform::Status made = platform::Status::OK();
    if (!system_.DirectoryExists(parent)) made = system_.CreateDirectory(parent);
    if (!made) throw Error("Не удалось создать папку " + parent + ": " + made.reason());
    made = system_.CreatePrivateDirectory(folder);
    if (!made) throw Error("Не удалось создать папку " + folder + ": " + made.reason());
  }
  std::string key(crypto_secretbox_KEYBYTES, '\0');
  randombytes_buf(key.data(), key.size());
  // Stored before it is put into key_: if writing throws, no password can be sealed under a key
  // that exists only in memory.
  system_.WriteFileAtomic(*path, key, 0600);
  key_ = std::move(key);
}

std::string PasswordVault::Seal(const std::string& cell) {
  if (cell.empty() || SealedBytes(cell)) return cell;
  InitSodium();
  EnsureKey();
  // The layout is nonce, authentication tag, encrypted text. A password of 8 bytes takes 24 + 16 +
  // 8 = 48.
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + cell.size(), '\0');
  // Points into the result, so the random bytes drawn next are already in their place at its
  // front.
  unsigned char* nonce = Bytes(sealed);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, Bytes(cell), cell.size(), nonce,
                        Bytes(key_));
  // The length macro counts the terminating NUL: 48 bytes need 64 characters and one more.
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), Bytes(sealed), sealed.size(), kBase64);
  text.resize(text.size() - 1);  // the terminating NUL
  return std::string(kSealedPasswordMark) + text;
}

std::optional<std::string> PasswordVault::KeyProblem() {
  try {
    InitSodium();
    // This can create the key file, so asking for the problem is not a mere query.
    EnsureKey();
  } catch (const Error& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

std::optional<std::string> PasswordVault::NewPasswordRefusal() {
  const std::optional<std::string> problem = KeyProblem();
  if (!problem) return std::nullopt;
  const std::optional<std::string> folder = KeyFolder();
  // The folder is named only when there is one; without any, the reason in brackets has to explain
  // it alone.
  return "Пароль не может быть сохранён: ключ для защиты паролей не удалось создать" +
         (folder ? " в папке " + *folder : std::string()) + " (" + *problem +
         "). Папка ключа должна быть доступна для записи пользователю, от имени которого "
         "работает программа (для службы systemd - каталог StateDirectory=).";
}

std::optional<std::string> PasswordVault::Open(std::string_view stored) {
  if (!IsSealedPassword(stored)) return std::string(stored);
  std::optional<std::string> sealed = SealedBytes(stored);
  if (!sealed) return std::nullopt;
  InitSodium();
  if (!LoadKey()) return std::nullopt;
  const unsigned char* nonce = Bytes(std::string_view(*sealed));
  std::string clear(sealed->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // The tag is verified before the text is accepted; another key or a changed byte gives a nonzero
  // result, and nothing of the buffer is returned.
  if (crypto_secretbox_open_easy(Bytes(clear), nonce + crypto_secretbox_NONCEBYTES,
                                 sealed->size() - crypto_secretbox_NONCEBYTES, nonce,
                                 Bytes(key_)) != 0) {
    return std::nullopt;
  }
  return clear;
}

}  // namespace rezerv
