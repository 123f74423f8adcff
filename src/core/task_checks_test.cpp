/*
 * Runs the name and keep-count checks over lists of inputs, comparing the whole message or a
 * fragment that shows which rule refused. Name cases run against small task tables built in
 * memory, because a duplicate depends on the other rows. Expectations differ by platform where
 * letter case or the unit of length matters.
 */
#include "core/task_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/task_record.h"
#include "support/task_builder.h"

namespace rezerv {
namespace {

// With no names the table still has its one empty row, so the checks also meet a row without a
// name.
StringTable Tasks(std::initializer_list<const char*> names) {
  StringTable tasks(kTaskColumnCount);
  for (const char* name : names) testing::TaskBuilder(name).AddTo(tasks);
  return tasks;
}

TEST(TaskNameProblemTest, AcceptsNamesUsableAsFileNamesOnEverySystem) {
  const StringTable tasks = Tasks({"Почта", " Отчёты "});
  // Near misses of the rules: a quote inside or only at the front, a dot inside or at the front, a
  // blank inside.
  for (const char* name : {"Документы", "Docs 2024", "a.b", "it's", "'left", "Почта-2", ".x"}) {
    EXPECT_EQ(TaskNameProblem(name, tasks, -1), std::nullopt) << name;
  }
  // Editing a task keeps its own name.
  EXPECT_EQ(TaskNameProblem("Почта", tasks, 0), std::nullopt);
}

TEST(TaskNameProblemTest, RefusesEachKindOfBadNameWithItsReason) {
  const StringTable tasks = Tasks({"Почта", " Отчёты "});
  struct Case {
    const char* name;
    const char* reason;
  };
  // Each reason is a fragment of the intended rule's message, so a name caught by another rule
  // fails the test. "..." must get as far as the trailing dot rule, and "Отчёты" must match a row
  // stored with blanks around it.
  const Case cases[] = {
      {"a/b", "не может содержать"}, {"a\\b", "не может содержать"}, {"a:b", "не может содержать"},
      {"a*", "не может содержать"},  {"a?", "не может содержать"},   {"a\"b", "не может содержать"},
      {"<a>", "не может содержать"}, {"a|b", "не может содержать"},  {"a\tb", "не может содержать"},
      {".", "\".\" или \"..\""},     {"..", "\".\" или \"..\""},     {"'Почта'", "кавычкой"},
      {"Почта", "уже есть"},         {"Отчёты", "уже есть"},         {"...", "точкой"},
      {"Docs.", "точкой"},           {"Docs ", "пробелом"},
  };
  for (const Case& c : cases) {
    const auto problem = TaskNameProblem(c.name, tasks, -1);
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
  }
#ifdef _WIN32
  EXPECT_TRUE(TaskNameProblem("ПОЧТА", tasks, -1).has_value());
#else
  EXPECT_EQ(TaskNameProblem("ПОЧТА", tasks, -1), std::nullopt);
#endif
}

std::string Repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The archive's temporary name, the longest file name made from a task name, stays within 255
// bytes: 212 Latin letters or 106 Cyrillic ones (two bytes each) are the most a name may hold.
TEST(TaskNameProblemTest, RefusesANameWhoseFilesWouldPassTheFileSystemsLimit) {
  const StringTable tasks = Tasks({});
  // 13 characters of date and extension and 30 of temporary suffix leave 255 - 43 = 212 for the
  // name.
  EXPECT_EQ(kMaxTaskNameLength + std::string("20240304_.rar").size() +
                std::string(".tmp-01a44691-0123456789abcdef").size(),
            255u);
#ifndef _WIN32
  EXPECT_EQ(TaskNameProblem(Repeated("d", 212), tasks, -1), std::nullopt);
  EXPECT_EQ(TaskNameProblem(Repeated("Я", 106), tasks, -1), std::nullopt);
  EXPECT_TRUE(TaskNameProblem(Repeated("d", 213), tasks, -1).has_value());
  // 107 letters take 214 bytes, two over the limit, yet the message counts them as characters.
  EXPECT_EQ(TaskNameProblem(Repeated("Я", 107), tasks, -1),
            "Наименование задачи слишком длинное (107 символов): имена файлов задачи превысили бы "
            "предел файловой системы. Допустимо не более 212 символов латиницей или 106 "
            "кириллицей.");
#else
  // Here a Cyrillic letter counts as one unit, so twice as many fit as under UTF-8.
  EXPECT_EQ(TaskNameProblem(Repeated("Я", 212), tasks, -1), std::nullopt);
  EXPECT_TRUE(TaskNameProblem(Repeated("Я", 213), tasks, -1).has_value());
#endif
}

TEST(KeepCountProblemTest, AcceptsWholeCountsInRangeAndNamesTheFieldOtherwise) {
  struct Case {
    const char* text;
    int minimum;
    bool accepted;
  };
  // The range is tried at its ends and just beyond: 1 and 0 for a minimum of 1, then 100000 and
  // 100001. The eleven-digit text would overflow int in std::stoi, so it must be refused by its
  // length.
  const Case cases[] = {
      {"31", 1, true},           {"1", 1, true},   {" 7 ", 1, true}, {"0", 0, true},
      {"100000", 0, true},       {"0", 1, false},  {"", 0, false},   {"100001", 0, false},
      {"-1", 0, false},          {"+5", 0, false}, {"5x", 0, false}, {"1 000", 0, false},
      {"99999999999", 0, false},
  };
  for (const Case& c : cases) {
    const auto problem = KeepCountProblem(c.text, c.minimum, "Хранить (дней):");
    EXPECT_EQ(!problem.has_value(), c.accepted) << '"' << c.text << '"';
  }
  EXPECT_EQ(KeepCountProblem("x", 1, "Хранить (дней):"),
            "Поле 'Хранить (дней):' должно содержать целое число от 1 до 100000.");
}

}  // namespace
}  // namespace rezerv
