#include "config/password_vault.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <map>

#include "core/task_record.h"
#include "platform/error.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

using testing::TempDir;

using testing::kConfigFolderVariable;

#ifndef _WIN32
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}
#endif

class PasswordVaultTest : public ::testing::Test {
 protected:
  PasswordVaultTest() { system_.SetVariable(kConfigFolderVariable, dir_ / "config"); }

  testing::TestSystem system_;
  TempDir dir_;
};

TEST_F(PasswordVaultTest, SealsAndOpensWithAKeyCreatedOnFirstNeed) {
  PasswordVault vault(system_);
  EXPECT_EQ(vault.Seal(""), "");
  EXPECT_EQ(vault.Open(""), "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "config")) << "no key for an empty password";

  const std::string sealed = vault.Seal("Пароль 1");
  EXPECT_TRUE(IsSealedPassword(sealed));
  EXPECT_EQ(sealed.find("Пароль"), std::string::npos);
  EXPECT_NE(vault.Seal("Пароль 1"), sealed) << "each seal takes a fresh nonce";
#ifndef _WIN32
  // (On Windows the folder and the key carry an access list for the user alone, which wine
  // keeps but does not enforce, so there is nothing to check there.)
  EXPECT_EQ(ModeOf(dir_ / "config/rezerv"), 0700u);
  EXPECT_EQ(ModeOf(dir_ / "config/rezerv/password.key"), 0600u);
#endif
  EXPECT_EQ(testing::ReadFile(dir_ / "config/rezerv/password.key").size(), 32u);

  // A later process finds the same key; a clear value from an old file passes as it is.
  PasswordVault later(system_);
  EXPECT_EQ(later.Open(sealed), "Пароль 1");
  EXPECT_EQ(later.Open("old clear password"), "old clear password");
}

TEST_F(PasswordVaultTest, ValuesThatCannotBeOpened) {
  PasswordVault vault(system_);
  const std::string sealed = vault.Seal("secret");
  std::string flipped = sealed;  // one base64 digit changed: still well formed, no longer genuine
  char& digit = flipped[kSealedPasswordMark.size() + 30];
  digit = digit == 'A' ? 'B' : 'A';

  testing::TestSystem other_user;
  TempDir other_dir;
  other_user.SetVariable(kConfigFolderVariable, other_dir / "config");
  const std::string foreign = PasswordVault(other_user).Seal("secret");

  const std::string marked(kSealedPasswordMark);
  for (const std::string& stored :
       {flipped, foreign, sealed.substr(0, sealed.size() - 8), marked, marked + "!!!"}) {
    EXPECT_EQ(PasswordVault(system_).Open(stored), std::nullopt) << stored;
  }
  // Without a key file nothing opens, and no key is made by reading.
  testing::TestSystem no_key;
  TempDir empty_dir;
  no_key.SetVariable(kConfigFolderVariable, empty_dir / "none");
  EXPECT_EQ(PasswordVault(no_key).Open(sealed), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(empty_dir / "none"));
}

TEST_F(PasswordVaultTest, SealKeepsSealedValuesAndSealsMarkedTypedText) {
  const std::string foreign = [] {
    testing::TestSystem other_user;
    TempDir other_dir;
    other_user.SetVariable(kConfigFolderVariable, other_dir / "config");
    return PasswordVault(other_user).Seal("secret");
  }();
  PasswordVault vault(system_);
  EXPECT_EQ(vault.Seal(foreign), foreign);

  // A typed password that only looks marked is not a sealed value: it must not stay clear.
  const std::string typed = std::string(kSealedPasswordMark) + "typed";
  const std::string stored = vault.Seal(typed);
  EXPECT_EQ(stored.find("typed"), std::string::npos);
  EXPECT_EQ(PasswordVault(system_).Open(stored), typed);
}

#ifdef _WIN32
TEST_F(PasswordVaultTest, KeyFolderFromTheProfileWhenAppDataIsUnusable) {
  // "C:" without a separator is no absolute path (it names a working directory of drive C).
  for (const char* appdata : {"", "relative\\config", "C:"}) {
    TempDir profile;
    testing::TestSystem system;
    system.SetVariable(kConfigFolderVariable, appdata);
    system.SetUserHome(profile.path());
    PasswordVault(system).Seal("x");
    EXPECT_TRUE(system.FileExists(profile / "rezerv\\password.key")) << appdata;
  }
  testing::TestSystem homeless;
  homeless.ClearEnvironment();
  homeless.SetUserHome(std::nullopt);
  EXPECT_THROW(PasswordVault(homeless).Seal("x"), Error);
}
#else
TEST_F(PasswordVaultTest, KeyFolderFromHomeWhenXdgIsUnusable) {
  for (const char* xdg : {"", "relative/config"}) {
    TempDir home;
    testing::TestSystem system;
    system.SetVariable(kConfigFolderVariable, xdg);
    system.SetVariable("HOME", home.path());
    PasswordVault(system).Seal("x");
    EXPECT_TRUE(std::filesystem::exists(home / ".config/rezerv/password.key")) << xdg;
  }
  // Without HOME (a system service's environment) the user database names the home folder.
  TempDir database_home;
  testing::TestSystem service;
  service.ClearEnvironment();
  service.SetUserHome(database_home.path());
  const std::string sealed = PasswordVault(service).Seal("x");
  EXPECT_TRUE(std::filesystem::exists(database_home / ".config/rezerv/password.key"));
  EXPECT_EQ(PasswordVault(service).Open(sealed), "x");
  testing::TestSystem homeless;
  homeless.ClearEnvironment();
  homeless.SetUserHome(std::nullopt);
  EXPECT_THROW(PasswordVault(homeless).Seal("x"), Error);
  EXPECT_EQ(PasswordVault(homeless).Open(PasswordVault(system_).Seal("x")), std::nullopt);
}
#endif

TEST_F(PasswordVaultTest, AnUnusableKeyFileIsNeverReplaced) {
  testing::WriteFile(dir_ / "config/rezerv/password.key", "short");
  EXPECT_THROW(PasswordVault(system_).Seal("x"), Error);
  EXPECT_EQ(testing::ReadFile(dir_ / "config/rezerv/password.key"), "short");
}

}  // namespace
}  // namespace rezerv
