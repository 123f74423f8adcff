/*
 * Checks the archiver's arguments, the parsing of its console output and error log, and the
 * wording of the result. The parsers are fed literal text, ReadArchiverOutcome runs against an
 * in-memory file system, and OutcomeLines is driven by a table of hand-filled outcomes. No
 * archiver is started, so the sample outputs stand for what one would print.
 */
#include "backup/restore_commands.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/mem_system.h"
#include "support/native_path.h"

namespace rezerv {
namespace {

using Args = std::vector<std::string>;
using testing::Native;

TEST(RestoreArguments, TestNamesThePasswordSwitch) {
  // Where the password goes on standard input the switch is a bare "-p", so "pw" must not appear
  // among the arguments; elsewhere it is joined to the switch as "-ppw".
  EXPECT_EQ(TestArguments("/a.rar", "pw", "/l"),
            (Args{"t", "-y", platform::kPasswordOnStandardInput ? "-p" : "-ppw", "-idp", "-ilog/l",
                  "/a.rar"}));
  // Without a password the archiver is told never to ask for one.
  EXPECT_EQ(TestArguments("/a.rar", "", "/l"),
            (Args{"t", "-y", "-p-", "-idp", "-ilog/l", "/a.rar"}));
}

TEST(RestoreArguments, PathsThatWouldBeSwitchesOrListFilesGoBehindDotSlash) {
  // In the log switch the "./" belongs to the path, after "-ilog", not in front of the whole
  // argument.
  EXPECT_EQ(TestArguments("@a.rar", "", "@l"),
            (Args{"t", "-y", "-p-", "-idp", Native("-ilog./@l"), Native("./@a.rar")}));
}

TEST(RestoreOutcome, CountsTheFilesTheArchiverReportsExtracted) {
  const std::string output =
      "\nRAR 7.01   Copyright (c) 1993-2024 Alexander Roshal   12 May 2024\n\n"
      "Extracting from /b/Daily/Docs/20240304_Docs.rar\n\n"
      "Creating    /to/data                                                  OK\n"
      "Extracting  /to/data/a.txt                                            OK \n"
      "Extracting  /to/data/Отчёт за год.txt                                 OK \n"
      "Extracting  /to/data/b.txt                                            \n"
      "/to/data/b.txt - CRC failed\n"
      "Extracting  OK                                                        \n"
      "All OK\n";
  // The two are a.txt and the Cyrillic name with blanks in it. The header has one blank after
  // "Extracting", the folder line starts with "Creating", the line of b.txt has no "OK",
  // "Extracting  OK" has no name, and "All OK" lacks the prefix.
  EXPECT_EQ(CountExtractedFiles(output), 2);
  EXPECT_EQ(CountExtractedFiles(""), 0);
}

TEST(RestoreOutcome, ReadsTheErrorLogInTheEncodingItsMarkNamesWithoutHeaderOrClockTime) {
  // "--------  19 Dec 2026, archive /a.rar\n Incorrect password for Отчёт\n" in UTF-16 LE.
  const std::u16string text =
      u"--------  19 Dec 2026, archive /a.rar\r\n\r\n 10:06:15  "
      u"Incorrect password for Отчёт\r\n";
  // Both byte strings start with their byte order mark and are filled from the same text, so they
  // must give the same lines.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Shifting and masking fix the byte order whatever the machine's own is: U+041E becomes 1E 04 in
  // le and 04 1E in be.
  for (char16_t c : text) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  // One line is left of the whole log: the header and the blank line go, and so do the leading
  // blank and "10:06:15" before the message.
  const std::vector<std::string> expected = {"Incorrect password for Отчёт"};
  EXPECT_EQ(ErrorLogLines(le), expected);
  EXPECT_EQ(ErrorLogLines(be), expected);
  // The UTF-8 mark has to go before trimming, or its three bytes would stay in front of "one".
  EXPECT_EQ(ErrorLogLines("\xEF\xBB\xBF one\n\n two \n"), (std::vector<std::string>{"one", "two"}));
  // Without a mark the bytes are read in the system's own encoding.
  EXPECT_EQ(ErrorLogLines("plain\n"), (std::vector<std::string>{"plain"}));
  // Only a clock time before the message goes; one inside it, or a text like one, stays.
  EXPECT_EQ(ErrorLogLines("04:58:43  Cannot open 10:00:00 a.txt\n10:6:15  x\n1a:00:00  y\n"),
            (std::vector<std::string>{"Cannot open 10:00:00 a.txt", "10:6:15  x", "1a:00:00  y"}));
  // An empty log gives no lines at all, not one empty line.
  EXPECT_TRUE(ErrorLogLines("").empty());
}

TEST(RestoreOutcome, ReadsWhatTheRunLeftAndRemovesIt) {
  testing::MemSystem system;
  system.AddFile("/prog/out", "Extracting  /to/a  OK\nExtracting  /to/b  OK\n");
  system.AddFile("/prog/log", "CRC failed in /to/c\n");
  // Code 3 alone makes this run a failure; the two extracted files are still counted.
  const ArchiverOutcome outcome =
      ReadArchiverOutcome(system, platform::ProcessEnd::Exited(3), false, "/prog/out", "/prog/log");
  EXPECT_EQ(outcome.files, 2);
  EXPECT_EQ(outcome.errors, (std::vector<std::string>{"CRC failed in /to/c"}));
  EXPECT_FALSE(outcome.Succeeded());
  // Both files must be gone, since the runs below use the same paths and would otherwise read
  // these contents again.
  EXPECT_FALSE(system.HasFile("/prog/out"));
  EXPECT_FALSE(system.HasFile("/prog/log"));
  // The real archiver says so on its console, not in its error log, and ends with code 1.
  system.AddFile("/prog/out",
                 "\nTrial version\n\n/b/bad.rar is not RAR archive\nNo files to extract\n");
  // The log was removed by the first call and is not added again, so this run also covers a
  // missing error log.
  const ArchiverOutcome not_an_archive =
      ReadArchiverOutcome(system, platform::ProcessEnd::Exited(1), false, "/prog/out", "/prog/log");
  EXPECT_TRUE(not_an_archive.not_an_archive);
  EXPECT_TRUE(not_an_archive.errors.empty());
  // The first outcome is a failure too, but its console output never says that the file is no
  // archive, so the flag stays false.
  EXPECT_FALSE(outcome.not_an_archive);
  // Nothing left behind (no error log) is no error.
  EXPECT_TRUE(
      ReadArchiverOutcome(system, platform::ProcessEnd::Exited(0), false, "/prog/out", "/prog/log")
          .Succeeded());
}

TEST(RestoreOutcome, LinesNameTheVerdictTheFilesTheCodeAndTheErrors) {
  const std::string copy = "/b/Daily/Docs/20240304_Docs.rar";
  // The outcomes below are filled by position: end, terminated, files, errors, not_an_archive.
  // Changing the order of the fields in ArchiverOutcome changes what these rows mean.
  struct Case {
    ArchiverOutcome outcome;
    ArchiverAction action;
    std::vector<std::string> lines;
  };
  // The rows cover success, failure and abort for both actions, and a failed start for extraction.
  // The row with code 11 also expects the wrong password line, placed between the exit code and
  // the archiver's message.
  const Case cases[] = {
      {{platform::ProcessEnd::Exited(0), false, 12, {}},
       ArchiverAction::kExtract,
       {"Восстановление копии " + copy + " завершено успешно!", "  Каталог: /to/",
        "  Восстановлено файлов: 12", "  Код завершения архиватора: 0"}},
      {{platform::ProcessEnd::Exited(11), false, 0, {"Incorrect password for a.txt"}},
       ArchiverAction::kExtract,
       {"ОШИБКА! Восстановление копии " + copy + " завершено с ошибками!", "  Каталог: /to/",
        "  Восстановлено файлов: 0", "  Код завершения архиватора: 11", "  Неверный пароль архива",
        "  Сообщение архиватора: [Incorrect password for a.txt]"}},
      {{platform::ProcessEnd::Exited(1), false, 0, {}, true},
       ArchiverAction::kTest,
       {"ОШИБКА! Проверка копии " + copy + " нашла ошибки!", "  Код завершения архиватора: 1",
        "  Файл копии не является архивом RAR"}},
      {{platform::ProcessEnd::Signaled(15), true, 3, {}},
       ArchiverAction::kExtract,
       {"ВНИМАНИЕ! Восстановление копии " + copy + " прервано!", "  Каталог: /to/",
        "  Восстановлено файлов: 3", "  Архиватор прерван сигналом 15"}},
      {{std::nullopt, false, 0, {}},
       ArchiverAction::kExtract,
       {"ОШИБКА! Восстановление копии " + copy + ": архиватор не удалось запустить!"}},
      {{platform::ProcessEnd::Exited(0), false, 0, {}},
       ArchiverAction::kTest,
       {"Проверка копии " + copy + ": ошибок нет!", "  Код завершения архиватора: 0"}},
      {{platform::ProcessEnd::Exited(3), false, 0, {"CRC failed"}},
       ArchiverAction::kTest,
       {"ОШИБКА! Проверка копии " + copy + " нашла ошибки!", "  Код завершения архиватора: 3",
        "  Сообщение архиватора: [CRC failed]"}},
      {{platform::ProcessEnd::Signaled(15), true, 0, {}},
       ArchiverAction::kTest,
       {"ВНИМАНИЕ! Проверка копии " + copy + " прервана!", "  Архиватор прерван сигналом 15"}},
  };
  for (const Case& c : cases) {
    // The destination is passed for tests as well, and their expected lines show that it is left
    // out there. Whole vectors are compared, so an extra line or a changed order fails too.
    EXPECT_EQ(OutcomeLines(c.outcome, c.action, copy, "/to/"), c.lines);
  }
}

}  // namespace
}  // namespace rezerv
