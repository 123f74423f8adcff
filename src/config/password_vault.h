#pragma once
// The protection of stored task passwords. A password is sealed with libsodium's secretbox
// (XSalsa20-Poly1305) under a random 32-byte key that lives outside the configuration file. On
// POSIX it lies in the state folder that systemd gives a service (StateDirectory=):
// $STATE_DIRECTORY/password.key, the first folder of the list when it names several; without an
// absolute STATE_DIRECTORY in the user's configuration folder:
// $XDG_CONFIG_HOME/rezerv/password.key, or $HOME/.config/rezerv/password.key when XDG_CONFIG_HOME
// is unset, empty or not absolute, the home folder being the user database's when HOME is unset or
// not absolute; on Windows %APPDATA%\rezerv\password.key, the profile's application data folder
// when APPDATA is unset or not absolute. The key file is the user's alone (mode 0600 in a 0700
// folder; on Windows a folder and file whose access list names the user only) and is created the
// first time a password is sealed.
//
// Stored form: kSealedPasswordMark followed by the base64 (original alphabet, padded) of the
// nonce and the ciphertext.

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace rezerv {

class PasswordVault {
 public:
  explicit PasswordVault(platform::System& system);

  // The stored form of a TaskPassword cell. Empty stays empty. A cell that already holds a
  // value in the sealed form (one that could not be opened at start) is returned unchanged, so
  // it is not lost. Any other text, a typed password that merely begins with the mark included,
  // is sealed; the key is created when there is no key file yet. Throws Error when no
  // configuration folder can be named, when the key cannot be stored, or when a key file exists
  // but is unusable (an existing key file is never replaced).
  std::string Seal(const std::string& cell);

  // The cell for a stored value: a value without the mark is a password kept in the clear by an
  // older file and comes back as it is; a marked value comes back decrypted. std::nullopt when a
  // marked value cannot be decrypted (no key, another key, damage). Never creates a key.
  std::optional<std::string> Open(std::string_view stored);

  // Makes sure that a password can be sealed: loads the key, or creates it when there is no key
  // file yet. std::nullopt when it can; otherwise why not, in Russian, naming the key's file or
  // folder (for the user to see before a typed password is accepted).
  std::optional<std::string> KeyProblem();

  // The folder that holds (or would hold) the key file; std::nullopt when none can be named.
  std::optional<std::string> KeyFolder();

  // What a window says to refuse a new password while KeyProblem() names one: that the password
  // cannot be stored, why, the key's folder and what the folder needs; std::nullopt when a key
  // can be had.
  std::optional<std::string> NewPasswordRefusal();

 private:
  // The key file's path, or std::nullopt when no configuration folder can be named.
  std::optional<std::string> KeyPath();
  // Loads the key when a valid key file exists.
  bool LoadKey();
  // Loads the key, or creates and stores a new one.
  void EnsureKey();

  platform::System& system_;
  std::string key_;  // 32 bytes once loaded or created
  bool tried_loading_ = false;
};

}  // namespace rezerv
