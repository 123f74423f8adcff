// A process killed at any moment of a save leaves the old or the new configuration file, never a
// partial one: a child saves two large states in turn until it is killed at a random moment.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <random>
#include <string>

#include "config/config_file.h"
#include "support/task_builder.h"
#include "support/test_system.h"

namespace rezerv {
namespace {

TEST(ConfigCrashSafety, AKilledSaveLeavesTheOldOrTheNewFile) {
  testing::TempDir dir;
  testing::TestSystem system;
  ProgramState state(system);
  state.context.ProgramDir = dir.path();
  testing::TaskBuilder("Задача").Directory("\"/srv/data\"").AddTo(state.TaskGrid);
  state.settings.NumberOfTasks = 1;
  for (int i = 0; i < 10000; ++i) {
    state.RenameGrid.Add({"1", "0", std::to_string(i) + "_Задача.rar", "20240101"});
  }
  const std::string path = state.context.ConfigFilePath();
  state.settings.MailTo = "a@example.org";
  SaveConfiguration(state);
  const std::string state_a = testing::ReadFile(path);
  state.settings.MailTo = "b@example.org";
  SaveConfiguration(state);
  const std::string state_b = testing::ReadFile(path);
  ASSERT_NE(state_a, state_b);

  std::mt19937 random(12345);
  std::uniform_int_distribution<useconds_t> delay(0, 8000);
  int seen_a = 0;
  int seen_b = 0;
  for (int round = 0; round < 24; ++round) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      try {
        for (bool a = true;; a = !a) {
          state.settings.MailTo = a ? "a@example.org" : "b@example.org";
          SaveConfiguration(state);
          if (::write(saved[1], "s", 1) != 1) ::_exit(1);
        }
      } catch (const std::exception& error) {
        // A save that fails ends the child, which the parent sees as a missing save.
        ::write(STDERR_FILENO, error.what(), std::strlen(error.what()));
        ::_exit(2);
      }
    }
    ::close(saved[1]);
    // After one to three completed saves the child is inside its next save or between two; a
    // save takes some milliseconds, so the kill lands at any point of one.
    for (int n = 1 + round % 3; n > 0; --n) {
      char byte = 0;
      ASSERT_EQ(::read(saved[0], &byte, 1), 1);
    }
    ::usleep(delay(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(saved[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;

    const std::string now = testing::ReadFile(path);
    seen_a += now == state_a;
    seen_b += now == state_b;
    ASSERT_TRUE(now == state_a || now == state_b)
        << "round " << round << ": a file of " << now.size() << " bytes is neither state";
  }
  // Both states turned up, so the kills did fall among completed saves.
  EXPECT_GT(seen_a, 0);
  EXPECT_GT(seen_b, 0);
}

}  // namespace
}  // namespace rezerv
