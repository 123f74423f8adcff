// The checks of the settings dialog's apply and the settings an accepted apply leaves.

#include "config/settings_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/native_path.h"

namespace rezerv {
namespace {

using testing::Native;

// Checks what an apply refuses, what it accepts and which settings it leaves, mostly by altering
// one input that passes. Valid builds that input with the quota, row count, re-test minutes,
// recovery percent and port at their upper limits, so a case that goes one higher must be refused.
// Both case tables take a fresh copy for each case, so no change carries over to the next. A field
// that is left out, such as SMTPUser, reads as the empty text, which is why security "0" passes
// here. The mask list and folder move tests need no such input and call their functions directly.
SettingsInput Valid() {
  SettingsInput in;
  in.fields["BackupPath"] = Native("/srv/backup");
  in.reserve_on = true;
  in.fields["ReservedPath"] = Native("/mnt/reserve");
  in.fields["DailyPath"] = "Daily";
  in.fields["WeeklyPath"] = Native("Weekly/");
  in.fields["MonthlyPath"] = Native("Copies/Monthly");
  in.fields["YearlyPath"] = "Yearly";
  in.fields["PeriodicalyPath"] = "Periodicaly";
  in.fields["DiskQuota"] = "4294967295";
  in.fields["LogFileRowCount"] = "9999";
  in.fields["StoredTypes"] = "*.rar;*.zip";
  in.fields["RecheckMinutes"] = "1440";
  in.fields["RecoveryPercent"] = "10";
  in.fields["SMTPServer"] = "mail.example.org";
  in.fields["SMTPPort"] = "65535";
  in.fields["SMTPSecurity"] = "0";
  in.fields["MailTo"] = "a@example.org; b@example.org";
  in.fields["MailFrom"] = "rezerv@example.org";
  in.fields["MailPager"] = "";
  return in;
}

// One refusal case: change spoils a valid input, and key is the field that must be named. An empty
// message means that only the key is compared, which suits a case whose wording another case of
// the same kind already pins down. The text in what only labels a failure.
struct Refused {
  const char* what;
  std::function<void(SettingsInput&)> change;
  std::string key;
  std::string message;
};

// The refused field need not be the one that was changed: a user typed while security is still "0"
// is reported under SMTPSecurity. For two sub-paths that name one folder, the later one in the
// order daily, weekly, monthly, yearly, periodical is refused and the message names the earlier
// one.
TEST(SettingsInput, RefusesTheFirstFieldThatCannotBeTakenOver) {
  // Limits are probed from the outside by one step where it matters: 4294967296 is the first
  // number that no longer fits 32 unsigned bits, and 2048 mask characters are one more than the
  // 2047 accepted below. The lambdas take auto&, which becomes SettingsInput& once they are stored
  // in change.
  const Refused cases[] = {
      {"empty root", [](auto& in) { in.fields["BackupPath"] = ""; }, "BackupPath",
       "ОШИБКА! Поле \"Путь для архивирования\" не заполнено: укажите каталог!"},
      {"blank sub-path", [](auto& in) { in.fields["MonthlyPath"] = "  "; }, "MonthlyPath",
       "ОШИБКА! Поле \"Ежемесячно\" не заполнено: укажите каталог!"},
      {"sub-path going up", [](auto& in) { in.fields["DailyPath"] = Native("../Daily"); },
       "DailyPath",
       "ОШИБКА! Поле \"Ежедневно\" должно называть подкаталог внутри каталога архивирования (не "
       "полный путь и без \"..\")!"},
      {"sub-path ending in ..", [](auto& in) { in.fields["YearlyPath"] = Native("Yearly/.."); },
       "YearlyPath", ""},
      {"absolute sub-path", [](auto& in) { in.fields["PeriodicalyPath"] = Native("/tmp/p"); },
       "PeriodicalyPath", ""},
      {"same sub-path twice", [](auto& in) { in.fields["WeeklyPath"] = Native("Daily/"); },
       "WeeklyPath",
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле \"Ежедневно\"!"},
      // Other spellings of one folder.
      {"same sub-path behind ./", [](auto& in) { in.fields["WeeklyPath"] = Native("./Daily/"); },
       "WeeklyPath",
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле \"Ежедневно\"!"},
      {"same sub-path with //",
       [](auto& in) { in.fields["YearlyPath"] = Native("Copies//Monthly"); }, "YearlyPath",
       "ОШИБКА! Поле \"Ежегодно\" называет тот же каталог, что и поле \"Ежемесячно\"!"},
      {"same sub-path with /.", [](auto& in) { in.fields["PeriodicalyPath"] = Native("Weekly/."); },
       "PeriodicalyPath", ""},
      {"the root itself", [](auto& in) { in.fields["DailyPath"] = "."; }, "DailyPath",
       "ОШИБКА! Поле \"Ежедневно\" не может называть сам каталог архивирования (\".\"): "
       "укажите подкаталог!"},
      {"the root itself, ./", [](auto& in) { in.fields["MonthlyPath"] = Native("./"); },
       "MonthlyPath", ""},
      {"quota too large", [](auto& in) { in.fields["DiskQuota"] = "99999999999"; }, "DiskQuota",
       "ОШИБКА! Поле \"Лимит свободного пространства на диске (Мб)\" должно содержать целое "
       "число от 0 до 4294967295!"},
      {"quota one too large", [](auto& in) { in.fields["DiskQuota"] = "4294967296"; }, "DiskQuota",
       ""},
      {"quota empty", [](auto& in) { in.fields["DiskQuota"] = ""; }, "DiskQuota", ""},
      {"quota signed", [](auto& in) { in.fields["DiskQuota"] = "-1"; }, "DiskQuota", ""},
      {"rows empty", [](auto& in) { in.fields["LogFileRowCount"] = ""; }, "LogFileRowCount",
       "ОШИБКА! Поле \"Число строк в LOG файле\" должно содержать целое число от 0 до 9999!"},
      {"no stored types", [](auto& in) { in.fields["StoredTypes"] = " "; }, "StoredTypes",
       "ОШИБКА! Поле \"Хранить без сжатия\" не заполнено: укажите маски файлов, которые "
       "хранятся без сжатия!"},
      {"a switch among the stored types", [](auto& in) { in.fields["StoredTypes"] = "*.rar;-df"; },
       "StoredTypes",
       "ОШИБКА! Поле \"Хранить без сжатия\" не может содержать \"-\" и \"@\": архиватор "
       "прочтет их как ключ или файл списка!"},
      {"a list file as stored types", [](auto& in) { in.fields["StoredTypes"] = "@masks.txt"; },
       "StoredTypes", ""},
      {"a blank among the stored types", [](auto& in) { in.fields["StoredTypes"] = "*.rar *.zip"; },
       "StoredTypes",
       "ОШИБКА! Поле \"Хранить без сжатия\" должно содержать только маски из латинских букв, "
       "цифр и символов *?._~+#$ через \";\"!"},
      {"a path among the stored types", [](auto& in) { in.fields["StoredTypes"] = "a\\*.rar"; },
       "StoredTypes", ""},
      {"an empty stored type", [](auto& in) { in.fields["StoredTypes"] = ";*.rar"; }, "StoredTypes",
       "ОШИБКА! Поле \"Хранить без сжатия\" содержит пустую маску: укажите маски из латинских "
       "букв, цифр и символов *?._~+#$ через \";\"!"},
      {"stored types longer than a value is read",
       [](auto& in) { in.fields["StoredTypes"] = std::string(2048, '*'); }, "StoredTypes",
       "ОШИБКА! Поле \"Хранить без сжатия\" длиннее 2047 символов!"},
      {"re-test budget beyond a day", [](auto& in) { in.fields["RecheckMinutes"] = "1441"; },
       "RecheckMinutes",
       "ОШИБКА! Поле \"Повторная проверка старых копий, минут за запуск (0 - нет)\" должно "
       "содержать целое число от 0 до 1440!"},
      {"recovery record too large", [](auto& in) { in.fields["RecoveryPercent"] = "11"; },
       "RecoveryPercent",
       "ОШИБКА! Поле \"Информация для восстановления в архиве, % (0 - нет)\" должно содержать "
       "целое число от 0 до 10!"},
      {"recovery record empty", [](auto& in) { in.fields["RecoveryPercent"] = ""; },
       "RecoveryPercent", ""},
      {"report address without http", [](auto& in) { in.fields["ReportURL"] = "watch.example/p"; },
       "ReportURL",
       "ОШИБКА! Поле \"Адрес отчета\" должно быть пустым или адресом http:// или "
       "https:// без пробелов!"},
      {"report address of ftp", [](auto& in) { in.fields["ReportURL"] = "ftp://watch.example/"; },
       "ReportURL", ""},
      {"report address with a blank",
       [](auto& in) { in.fields["ReportURL"] = "https://watch.example/a b"; }, "ReportURL", ""},
      {"report address without a host", [](auto& in) { in.fields["ReportURL"] = "https://"; },
       "ReportURL", ""},
      {"control in the report address",
       [](auto& in) { in.fields["ReportURL"] = "https://watch.example/\n"; }, "ReportURL",
       "ОШИБКА! Поле \"Адрес отчета\" содержит управляющий символ!"},
      {"port 0", [](auto& in) { in.fields["SMTPPort"] = "0"; }, "SMTPPort",
       "ОШИБКА! Поле \"Порт\" должно содержать целое число от 1 до 65535!"},
      {"port too large", [](auto& in) { in.fields["SMTPPort"] = "65536"; }, "SMTPPort", ""},
      {"control in server", [](auto& in) { in.fields["SMTPServer"] = "mail\r\nRCPT"; },
       "SMTPServer", "ОШИБКА! Поле \"Имя сервера\" содержит управляющий символ!"},
      {"C1 control in recipients", [](auto& in) { in.fields["MailTo"] = "a@b\xc2\x85"; }, "MailTo",
       ""},
      {"tab in reserve", [](auto& in) { in.fields["ReservedPath"] = Native("/mnt\treserve"); },
       "ReservedPath", ""},
      {"security out of range", [](auto& in) { in.fields["SMTPSecurity"] = "3"; }, "SMTPSecurity",
       "ОШИБКА! Поле \"Шифрование\" должно быть \"нет\", \"STARTTLS\" или \"TLS\"!"},
      {"login without TLS", [](auto& in) { in.fields["SMTPUser"] = "backup"; }, "SMTPSecurity",
       "ОШИБКА! Поле \"Шифрование\" не может быть \"нет\", когда указан пользователь: без "
       "шифрования пароль на SMTP сервер не передается. Выберите STARTTLS или TLS, или оставьте "
       "поле \"Пользователь\" пустым!"},
      {"control in user",
       [](auto& in) {
         // Security must leave "0" first: with a user present, "0" would itself be a reason to
         // refuse, and the case could end at SMTPSecurity instead of at the line break in the
         // user.
         in.fields["SMTPSecurity"] = "1";
         in.fields["SMTPUser"] = "backup\r\nAUTH";
       },
       "SMTPUser", "ОШИБКА! Поле \"Пользователь\" содержит управляющий символ!"},
      {"control in password",
       [](auto& in) {
         // Encryption and a harmless user leave the line feed in the password as the only thing to
         // refuse, so the key shows that the password itself is examined.
         in.fields["SMTPSecurity"] = "2";
         in.fields["SMTPUser"] = "backup";
         in.fields["SMTPPassword"] = "secret\n";
       },
       "SMTPPassword", "ОШИБКА! Поле \"Пароль\" содержит управляющий символ!"},
      {"tab in CA file", [](auto& in) { in.fields["SMTPCAFile"] = "/etc/ca\t.pem"; }, "SMTPCAFile",
       ""},
#ifdef _WIN32
      // Windows reads "/" as "\\" and ignores letter case.
      {"sub-path going up with /", [](auto& in) { in.fields["DailyPath"] = "../Daily"; },
       "DailyPath", ""},
      {"sub-path ending in /..", [](auto& in) { in.fields["YearlyPath"] = "Yearly/.."; },
       "YearlyPath", ""},
      {"absolute sub-path with /", [](auto& in) { in.fields["PeriodicalyPath"] = "/tmp/p"; },
       "PeriodicalyPath", ""},
      {"absolute sub-path with a drive", [](auto& in) { in.fields["DailyPath"] = "C:/Daily"; },
       "DailyPath", ""},
      {"same sub-path with / and another case",
       [](auto& in) { in.fields["WeeklyPath"] = "./DAILY/"; }, "WeeklyPath",
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле \"Ежедневно\"!"},
#endif
      {"first of two",
       [](auto& in) {
         // Two fields are spoiled at once to fix the order of the checks: the sub-path has to be
         // reported before the port. Moving the port check ahead of the paths would break this
         // case.
         in.fields["DailyPath"] = "";
         in.fields["SMTPPort"] = "";
       },
       "DailyPath", ""},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again from Valid keeps the case's own change the only difference from an accepted
    // input.
    SettingsInput in = Valid();
    c.change(in);
    const auto refusal = CheckSettingsInput(in);
    // An assertion that ends the test is needed here because the next lines read through refusal.
    // The cases after a failing one are then not run.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->key, c.key);
    if (!c.message.empty()) {
      EXPECT_EQ(refusal->message, c.message);
    }
  }
}

// The counterpart of the refusal table: values on the permitted edge and unusual input that must
// still pass. A check made stricter by mistake shows up here, not in the table above.
TEST(SettingsInput, AcceptsTheLimitsAndWhatTheRunCanUse) {
  // The first case changes nothing and so proves that Valid itself is accepted, on which the
  // refusal table relies: otherwise a case there could be refused for a reason of the base input.
  const std::function<void(SettingsInput&)> cases[] = {
      [](auto&) {},
      [](auto& in) {
        // The lower limits together: 0 is allowed for the four counts and amounts, while the port
        // starts at 1.
        in.fields["DiskQuota"] = "0";
        in.fields["LogFileRowCount"] = "0";
        in.fields["RecheckMinutes"] = "0";
        in.fields["RecoveryPercent"] = "0";
        in.fields["SMTPPort"] = "1";
      },
      [](auto& in) {
        // "./" is fine as the root although it is refused as a sub-path, and "./Daily" is a
        // sub-path below it, since a leading "." level does not leave the root.
        in.fields["BackupPath"] = Native("./");
        in.fields["DailyPath"] = Native("./Daily");
      },                                                        // relative root
      [](auto& in) { in.fields["DailyPath"] = "Daily..old"; },  // ".." only as a whole level
      [](auto& in) {
        // The same path with a tab is refused above while the reserve is on. With the box cleared
        // it is not used, so its content must not block the apply.
        in.reserve_on = false;
        in.fields["ReservedPath"] = Native("/mnt\treserve");
      },
      [](auto& in) { in.fields["ReservedPath"] = ""; },
      [](auto& in) {
        // Addresses are not checked for their form, only for control characters, and an empty
        // server name is allowed.
        in.fields["MailTo"] = "not an address;;";
        in.fields["SMTPServer"] = "";
      },  // stored as typed
      [](auto& in) {
        // The Cyrillic password guards the control character check: "П" is the bytes D0 9F in
        // UTF-8, and 9F alone would look like a C1 control. The check has to judge whole
        // characters, as with C2 85 above, which really is U+0085.
        in.fields["SMTPSecurity"] = "1";
        in.fields["SMTPUser"] = "backup";
        in.fields["SMTPPassword"] = "Пароль с пробелом";
        in.fields["SMTPCAFile"] = "/etc/company-ca.pem";
      },
      [](auto& in) {
        // A password without a user is no login, so it is accepted and kept.
        in.fields["SMTPSecurity"] = "2";
        in.fields["SMTPPassword"] = "kept without a user";
      },
      // Stored types: the built-in lists, bare extensions, every mask character, the longest.
      [](auto& in) { in.fields["StoredTypes"] = std::string(kClassicStoredTypes); },
      [](auto& in) { in.fields["StoredTypes"] = std::string(kModernStoredTypes); },
      [](auto& in) { in.fields["StoredTypes"] = "rar;ZIP;*;img_?.b~k;*.c++;#x$"; },
      [](auto& in) { in.fields["StoredTypes"] = std::string(2047, '*'); },
      [](auto& in) { in.fields["ReportURL"] = "https://watch.example/ping/c0ffee?key=1&x=Ключ"; },
      [](auto& in) { in.fields["ReportURL"] = "http://127.0.0.1:8080/"; },
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SettingsInput in = Valid();
    cases[i](in);
    const auto refusal = CheckSettingsInput(in);
    // The message is streamed only when the expectation fails, and then refusal holds a value, so
    // reading through it here is sound.
    EXPECT_FALSE(refusal.has_value()) << i << ": " << refusal->message;
  }
}

// Covers the conversion from field text to typed settings: numbers, flags and choices are parsed,
// texts are taken as they are.
TEST(SettingsInput, AppliedSettingsEndPathsWithTheSeparatorAndKeepTheCounts) {
  ProgramSettings current;
  // The dialog has no field for these two counts, so the values 3 and 7 can reach the result only
  // from current.
  current.NumberOfTasks = 3;
  current.NumberOfSchedules = 7;
  SettingsInput in = Valid();
  in.fields["ReportType"] = "1";
  in.fields["RAR_CompressMetod"] = "5";
  in.fields["RAR_ShowMessage"] = "0";
  in.fields["ActivateSort"] = "1";
  in.fields["MailReportDetails"] = "1";
  in.fields["StoredTypes"] = "*.docx;*.vhd";
  const ProgramSettings s = AppliedSettings(current, in);
  // The root was typed without a trailing separator and gains one, while WeeklyPath was typed with
  // one and must not get a second.
  EXPECT_EQ(s.BackupPath, Native("/srv/backup/"));
  EXPECT_EQ(s.ReservedPath, Native("/mnt/reserve/"));
  EXPECT_EQ(s.DailyPath, Native("Daily/"));
  EXPECT_EQ(s.WeeklyPath, Native("Weekly/"));
  EXPECT_EQ(s.MonthlyPath, Native("Copies/Monthly/"));
  EXPECT_EQ(s.YearlyPath, Native("Yearly/"));
  EXPECT_EQ(s.PeriodicalyPath, Native("Periodicaly/"));
  // The largest quota fits only an unsigned 32-bit number, so a signed conversion on the way would
  // fail here.
  EXPECT_EQ(s.DiskQuota, 4294967295u);
  EXPECT_EQ(s.LogFileRowCount, 9999);
  EXPECT_EQ(s.RecheckMinutes, 1440);
  EXPECT_EQ(s.RecoveryPercent, 10);
  EXPECT_EQ(s.SMTPPort, 65535);
  EXPECT_EQ(s.MailTo, "a@example.org; b@example.org");
  EXPECT_EQ(s.ReportType, 1);
  EXPECT_EQ(s.RAR_CompressMetod, 5);
  EXPECT_FALSE(s.RAR_ShowMessage);
  EXPECT_TRUE(s.ActivateSort);
  EXPECT_EQ(s.MailReportDetails, 1);
  EXPECT_EQ(s.StoredTypes, "*.docx;*.vhd");
  EXPECT_EQ(s.NumberOfTasks, 3);
  EXPECT_EQ(s.NumberOfSchedules, 7);
}

// A test message must be possible while other parts of the dialog are still unfinished, so the
// same input is put through both checks and then through both ways of building settings.
TEST(SettingsInput, TheMailCheckLooksAtTheMailFieldsOnly) {
  SettingsInput in = Valid();
  // The empty sub-path makes the full check refuse the input, while the mail check must pass it
  // by.
  in.fields["DailyPath"] = "";
  in.fields["SMTPSecurity"] = "2";
  in.fields["SMTPUser"] = "backup";
  in.fields["SMTPPassword"] = "secret";
  in.fields["SMTPCAFile"] = "/etc/company-ca.pem";
  EXPECT_EQ(CheckSettingsInput(in)->key, "DailyPath");
  EXPECT_FALSE(CheckMailInput(in).has_value());
  // Now a mail field is at fault as well, which shows that the narrower check still refuses within
  // its own range.
  in.fields["SMTPPort"] = "";
  EXPECT_EQ(CheckMailInput(in)->key, "SMTPPort");

  // MailSettings expects input that CheckMailInput accepts, so the port gets a valid number again
  // before the call.
  in.fields["SMTPPort"] = "465";
  ProgramSettings current;
  // Only the root is set in current. DailyPath keeps the default of ProgramSettings, so the
  // "Daily/" expected below cannot stem from the field, which is empty.
  current.BackupPath = Native("/srv/backup/");
  const ProgramSettings s = MailSettings(current, in);
  EXPECT_EQ(s.BackupPath, Native("/srv/backup/"));
  EXPECT_EQ(s.DailyPath, Native("Daily/"));  // the paths stay as they are
  EXPECT_EQ(s.SMTPServer, "mail.example.org");
  EXPECT_EQ(s.SMTPPort, 465);
  EXPECT_EQ(s.SMTPSecurity, 2);
  EXPECT_EQ(s.SMTPUser, "backup");
  EXPECT_EQ(s.SMTPPassword, "secret");
  EXPECT_EQ(s.SMTPCAFile, "/etc/company-ca.pem");
  EXPECT_EQ(s.MailTo, "a@example.org; b@example.org");
  EXPECT_EQ(s.MailFrom, "rezerv@example.org");
  // AppliedSettings expects input that the full check accepts, so the sub-path is filled in again
  // first.
  in.fields["DailyPath"] = "Daily";
  const ProgramSettings applied = AppliedSettings(current, in);
  EXPECT_EQ(applied.SMTPSecurity, 2);
  EXPECT_EQ(applied.SMTPPassword, "secret");
  EXPECT_EQ(applied.SMTPCAFile, "/etc/company-ca.pem");
}

// "Современные форматы" adds what the field lacks and keeps what it holds, so a list of the
// administrator's own is never lost; what it gives is a list the apply takes.
TEST(SettingsInput, ModernStoredTypesAreAddedToTheField) {
  // Kept in a named string for the whole test because the last case stores a pointer to its
  // characters.
  const std::string modern(kModernStoredTypes);
  struct Case {
    const char* field;
    std::string expected;
  };
  // Covers an empty field, empty masks only, a list that modern begins with, a foreign mask, and
  // the full list, which must come back unchanged. In the "*.docx" case the mask is already in the
  // field, so the expected text is modern with ";*.docx", 7 characters, cut out: "a;*.docx;b"
  // would leave "a;b".
  const Case cases[] = {
      {"", modern},
      {";;", modern},
      {"*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab", modern},
      {"*.vhd", "*.vhd;" + modern},
      {"*.docx;*.vhd;", "*.docx;*.vhd;" + modern.substr(0, modern.find(";*.docx")) +
                            modern.substr(modern.find(";*.docx") + 7)},
      {modern.c_str(), modern},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string list = WithModernStoredTypes(c.field);
    EXPECT_EQ(list, c.expected);
    // The result has to pass the check that an apply makes on this field, even when the field held
    // empty masks before.
    EXPECT_EQ(MaskListProblem(list), std::nullopt);
  }
}

// With the box on, an empty path becomes the current folder "./". With it off, the typed path is
// dropped, so an empty ReservedPath in the settings means that there is no reserve.
TEST(SettingsInput, ReservePathFollowsTheBox) {
  SettingsInput in = Valid();
  in.fields["ReservedPath"] = "";
  EXPECT_EQ(AppliedSettings({}, in).ReservedPath, Native("./"));
  in.reserve_on = false;
  in.fields["ReservedPath"] = Native("/mnt/reserve");
  EXPECT_EQ(AppliedSettings({}, in).ReservedPath, "");
}

TEST(SettingsInput, OnlyTheRootAndTheSubPathsMoveTheCopies) {
  const ProgramSettings before;
  ProgramSettings after = before;
  // The reserve path and the quota differ from before, yet neither is part of the tree of copies,
  // so no move may be reported.
  after.ReservedPath = Native("/mnt/other/");
  after.DiskQuota = 1;
  EXPECT_FALSE(MovesCopyFolders(before, after));
  // Pointers to members let one loop try the six paths in turn. Leaving one out of the comparison
  // in MovesCopyFolders would fail for that path alone.
  for (std::string ProgramSettings::*path :
       {&ProgramSettings::BackupPath, &ProgramSettings::DailyPath, &ProgramSettings::WeeklyPath,
        &ProgramSettings::MonthlyPath, &ProgramSettings::YearlyPath,
        &ProgramSettings::PeriodicalyPath}) {
    // A fresh copy each time means that exactly one path differs. Appending makes it differ
    // whatever its default is.
    ProgramSettings moved = before;
    moved.*path += Native("x/");
    EXPECT_TRUE(MovesCopyFolders(before, moved));
  }
}

}  // namespace
}  // namespace rezerv
