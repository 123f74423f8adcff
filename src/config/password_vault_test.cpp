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
// A systemd service with StateDirectory= keeps the key in its state folder, whatever its home;
// a state folder that is not absolute counts as none.
TEST_F(PasswordVaultTest, KeyInTheServiceStateFolderFirst) {
  TempDir state, other, home;
  struct Case {
    std::string state_directory;
    std::string key;
  };
  const Case cases[] = {
      {state.path().substr(0, state.path().size() - 1), state / "password.key"},
      {state.path() + ":" + other.path(), state / "password.key"},
      {"var/lib/rezerv", home / ".config/rezerv/password.key"},
      {"", home / ".config/rezerv/password.key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state_directory);
    testing::TestSystem service;
    service.SetVariable("STATE_DIRECTORY", c.state_directory);
    service.SetVariable("HOME", home.path());
    EXPECT_EQ(PasswordVault(service).KeyProblem(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(c.key));
    const std::string sealed = PasswordVault(service).Seal("x");
    EXPECT_EQ(PasswordVault(service).Open(sealed), "x");
    std::filesystem::remove(c.key);
  }
  EXPECT_FALSE(std::filesystem::exists(other / "password.key"));
}

// Why no key can be had names the folder that could not be made: here a file stands where the
// home's .config would be (as root, a folder without write permission would not stop it).
TEST_F(PasswordVaultTest, KeyProblemNamesTheFolder) {
  TempDir home;
  testing::WriteFile(home / ".config", "a file");
  testing::TestSystem user;
  user.SetVariable("HOME", home.path());
  PasswordVault vault(user);
  EXPECT_EQ(vault.KeyFolder(), home / ".config/rezerv/");
  const std::optional<std::string> problem = vault.KeyProblem();
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->rfind("Не удалось создать папку " + home / ".config/: ", 0), 0u) << *problem;
  EXPECT_THROW(vault.Seal("x"), Error);
}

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
