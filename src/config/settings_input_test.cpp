// The checks of the settings dialog's apply and the settings an accepted apply leaves.

#include "config/settings_input.h"

#include <gtest/gtest.h>

#include <functional>

namespace rezerv {
namespace {

SettingsInput Valid() {
  SettingsInput in;
  in.BackupPath = "/srv/backup";
  in.reserve_on = true;
  in.ReservedPath = "/mnt/reserve";
  in.DailyPath = "Daily";
  in.WeeklyPath = "Weekly/";
  in.MonthlyPath = "Copies/Monthly";
  in.YearlyPath = "Yearly";
  in.PeriodicalyPath = "Periodicaly";
  in.DiskQuota = "4294967295";
  in.LogFileRowCount = "9999";
  in.SMTPServer = "mail.example.org";
  in.SMTPPort = "65535";
  in.MailTo = "a@example.org; b@example.org";
  in.MailFrom = "rezerv@example.org";
  in.MailPager = "";
  return in;
}

struct Refused {
  const char* what;
  std::function<void(SettingsInput&)> change;
  SettingsField field;
  std::string message;
};

TEST(SettingsInput, RefusesTheFirstFieldThatCannotBeTakenOver) {
  const Refused cases[] = {
      {"empty root", [](auto& in) { in.BackupPath = ""; }, SettingsField::kBackupPath,
       "ОШИБКА! Поле \"Путь для архивирования\" не заполнено: укажите каталог!"},
      {"blank sub-path", [](auto& in) { in.MonthlyPath = "  "; }, SettingsField::kMonthlyPath,
       "ОШИБКА! Поле \"Ежемесячно\" не заполнено: укажите каталог!"},
      {"sub-path going up", [](auto& in) { in.DailyPath = "../Daily"; }, SettingsField::kDailyPath,
       "ОШИБКА! Поле \"Ежедневно\" должно называть подкаталог внутри каталога архивирования (не "
       "полный путь и без \"..\")!"},
      {"sub-path ending in ..", [](auto& in) { in.YearlyPath = "Yearly/.."; },
       SettingsField::kYearlyPath, ""},
      {"absolute sub-path", [](auto& in) { in.PeriodicalyPath = "/tmp/p"; },
       SettingsField::kPeriodicalyPath, ""},
      {"same sub-path twice", [](auto& in) { in.WeeklyPath = "Daily/"; },
       SettingsField::kWeeklyPath,
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле \"Ежедневно\"!"},
      // Other spellings of one folder.
      {"same sub-path behind ./", [](auto& in) { in.WeeklyPath = "./Daily/"; },
       SettingsField::kWeeklyPath,
       "ОШИБКА! Поле \"Еженедельно\" называет тот же каталог, что и поле \"Ежедневно\"!"},
      {"same sub-path with //", [](auto& in) { in.YearlyPath = "Copies//Monthly"; },
       SettingsField::kYearlyPath,
       "ОШИБКА! Поле \"Ежегодно\" называет тот же каталог, что и поле \"Ежемесячно\"!"},
      {"same sub-path with /.", [](auto& in) { in.PeriodicalyPath = "Weekly/."; },
       SettingsField::kPeriodicalyPath, ""},
      {"the root itself", [](auto& in) { in.DailyPath = "."; }, SettingsField::kDailyPath,
       "ОШИБКА! Поле \"Ежедневно\" не может называть сам каталог архивирования (\".\"): "
       "укажите подкаталог!"},
      {"the root itself, ./", [](auto& in) { in.MonthlyPath = "./"; }, SettingsField::kMonthlyPath,
       ""},
      {"quota too large", [](auto& in) { in.DiskQuota = "99999999999"; }, SettingsField::kDiskQuota,
       "ОШИБКА! Поле \"Лимит свободного пространства на диске (Мб)\" должно содержать целое "
       "число от 0 до 4294967295!"},
      {"quota one too large", [](auto& in) { in.DiskQuota = "4294967296"; },
       SettingsField::kDiskQuota, ""},
      {"quota empty", [](auto& in) { in.DiskQuota = ""; }, SettingsField::kDiskQuota, ""},
      {"quota signed", [](auto& in) { in.DiskQuota = "-1"; }, SettingsField::kDiskQuota, ""},
      {"rows empty", [](auto& in) { in.LogFileRowCount = ""; }, SettingsField::kLogFileRowCount,
       "ОШИБКА! Поле \"Число строк в LOG файле\" должно содержать целое число от 0 до 9999!"},
      {"port 0", [](auto& in) { in.SMTPPort = "0"; }, SettingsField::kSMTPPort,
       "ОШИБКА! Поле \"Порт\" должно содержать целое число от 1 до 65535!"},
      {"port too large", [](auto& in) { in.SMTPPort = "65536"; }, SettingsField::kSMTPPort, ""},
      {"control in server", [](auto& in) { in.SMTPServer = "mail\r\nRCPT"; },
       SettingsField::kSMTPServer, "ОШИБКА! Поле \"Имя сервера\" содержит управляющий символ!"},
      {"C1 control in recipients", [](auto& in) { in.MailTo = "a@b\xc2\x85"; },
       SettingsField::kMailTo, ""},
      {"tab in reserve", [](auto& in) { in.ReservedPath = "/mnt\treserve"; },
       SettingsField::kReservedPath, ""},
      {"security out of range", [](auto& in) { in.SMTPSecurity = 3; }, SettingsField::kSMTPSecurity,
       "ОШИБКА! Поле \"Шифрование\" должно быть \"нет\", \"STARTTLS\" или \"TLS\"!"},
      {"login without TLS", [](auto& in) { in.SMTPUser = "backup"; }, SettingsField::kSMTPSecurity,
       "ОШИБКА! Поле \"Шифрование\" не может быть \"нет\", когда указан пользователь: без "
       "шифрования пароль на SMTP сервер не передается. Выберите STARTTLS или TLS, или оставьте "
       "поле \"Пользователь\" пустым!"},
      {"control in user",
       [](auto& in) {
         in.SMTPSecurity = 1;
         in.SMTPUser = "backup\r\nAUTH";
       },
       SettingsField::kSMTPUser, "ОШИБКА! Поле \"Пользователь\" содержит управляющий символ!"},
      {"control in password",
       [](auto& in) {
         in.SMTPSecurity = 2;
         in.SMTPUser = "backup";
         in.SMTPPassword = "secret\n";
       },
       SettingsField::kSMTPPassword, "ОШИБКА! Поле \"Пароль\" содержит управляющий символ!"},
      {"tab in CA file", [](auto& in) { in.SMTPCAFile = "/etc/ca\t.pem"; },
       SettingsField::kSMTPCAFile, ""},
      {"first of two",
       [](auto& in) {
         in.DailyPath = "";
         in.SMTPPort = "";
       },
       SettingsField::kDailyPath, ""},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsInput in = Valid();
    c.change(in);
    const auto refusal = CheckSettingsInput(in);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->field, c.field);
    if (!c.message.empty()) {
      EXPECT_EQ(refusal->message, c.message);
    }
  }
}

TEST(SettingsInput, AcceptsTheLimitsAndWhatTheRunCanUse) {
  const std::function<void(SettingsInput&)> cases[] = {
      [](auto&) {},
      [](auto& in) {
        in.DiskQuota = "0";
        in.LogFileRowCount = "0";
        in.SMTPPort = "1";
      },
      [](auto& in) {
        in.BackupPath = "./";
        in.DailyPath = "./Daily";
      },                                              // relative root
      [](auto& in) { in.DailyPath = "Daily..old"; },  // ".." only as a whole level
      [](auto& in) {
        in.reserve_on = false;
        in.ReservedPath = "/mnt\treserve";
      },
      [](auto& in) { in.ReservedPath = ""; },
      [](auto& in) {
        in.MailTo = "not an address;;";
        in.SMTPServer = "";
      },  // stored as typed
      [](auto& in) {
        in.SMTPSecurity = 1;
        in.SMTPUser = "backup";
        in.SMTPPassword = "Пароль с пробелом";
        in.SMTPCAFile = "/etc/company-ca.pem";
      },
      [](auto& in) {
        in.SMTPSecurity = 2;
        in.SMTPPassword = "kept without a user";
      },
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SettingsInput in = Valid();
    cases[i](in);
    const auto refusal = CheckSettingsInput(in);
    EXPECT_FALSE(refusal.has_value()) << i << ": " << refusal->message;
  }
}

TEST(SettingsInput, AppliedSettingsEndPathsWithTheSeparatorAndKeepTheCounts) {
  ProgramSettings current;
  current.NumberOfTasks = 3;
  current.NumberOfSchedules = 7;
  SettingsInput in = Valid();
  in.ReportType = 1;
  in.RAR_CompressMetod = 5;
  in.RAR_ShowMessage = false;
  in.ActivateSort = true;
  in.MailReportDetails = 1;
  const ProgramSettings s = AppliedSettings(current, in);
  EXPECT_EQ(s.BackupPath, "/srv/backup/");
  EXPECT_EQ(s.ReservedPath, "/mnt/reserve/");
  EXPECT_EQ(s.DailyPath, "Daily/");
  EXPECT_EQ(s.WeeklyPath, "Weekly/");
  EXPECT_EQ(s.MonthlyPath, "Copies/Monthly/");
  EXPECT_EQ(s.YearlyPath, "Yearly/");
  EXPECT_EQ(s.PeriodicalyPath, "Periodicaly/");
  EXPECT_EQ(s.DiskQuota, 4294967295u);
  EXPECT_EQ(s.LogFileRowCount, 9999);
  EXPECT_EQ(s.SMTPPort, 65535);
  EXPECT_EQ(s.MailTo, "a@example.org; b@example.org");
  EXPECT_EQ(s.ReportType, 1);
  EXPECT_EQ(s.RAR_CompressMetod, 5);
  EXPECT_FALSE(s.RAR_ShowMessage);
  EXPECT_TRUE(s.ActivateSort);
  EXPECT_EQ(s.MailReportDetails, 1);
  EXPECT_EQ(s.NumberOfTasks, 3);
  EXPECT_EQ(s.NumberOfSchedules, 7);
}

TEST(SettingsInput, TheMailCheckLooksAtTheMailFieldsOnly) {
  SettingsInput in = Valid();
  in.DailyPath = "";
  in.SMTPSecurity = 2;
  in.SMTPUser = "backup";
  in.SMTPPassword = "secret";
  in.SMTPCAFile = "/etc/company-ca.pem";
  EXPECT_EQ(CheckSettingsInput(in)->field, SettingsField::kDailyPath);
  EXPECT_FALSE(CheckMailInput(in).has_value());
  in.SMTPPort = "";
  EXPECT_EQ(CheckMailInput(in)->field, SettingsField::kSMTPPort);

  in.SMTPPort = "465";
  ProgramSettings current;
  current.BackupPath = "/srv/backup/";
  const ProgramSettings s = MailSettings(current, in);
  EXPECT_EQ(s.BackupPath, "/srv/backup/");
  EXPECT_EQ(s.DailyPath, "Daily/");  // the paths stay as they are
  EXPECT_EQ(s.SMTPServer, "mail.example.org");
  EXPECT_EQ(s.SMTPPort, 465);
  EXPECT_EQ(s.SMTPSecurity, 2);
  EXPECT_EQ(s.SMTPUser, "backup");
  EXPECT_EQ(s.SMTPPassword, "secret");
  EXPECT_EQ(s.SMTPCAFile, "/etc/company-ca.pem");
  EXPECT_EQ(s.MailTo, "a@example.org; b@example.org");
  EXPECT_EQ(s.MailFrom, "rezerv@example.org");
  in.DailyPath = "Daily";
  const ProgramSettings applied = AppliedSettings(current, in);
  EXPECT_EQ(applied.SMTPSecurity, 2);
  EXPECT_EQ(applied.SMTPPassword, "secret");
  EXPECT_EQ(applied.SMTPCAFile, "/etc/company-ca.pem");
}

TEST(SettingsInput, ReservePathFollowsTheBox) {
  SettingsInput in = Valid();
  in.ReservedPath = "";
  EXPECT_EQ(AppliedSettings({}, in).ReservedPath, "./");
  in.reserve_on = false;
  in.ReservedPath = "/mnt/reserve";
  EXPECT_EQ(AppliedSettings({}, in).ReservedPath, "");
}

TEST(SettingsInput, OnlyTheRootAndTheSubPathsMoveTheCopies) {
  const ProgramSettings before;
  ProgramSettings after = before;
  after.ReservedPath = "/mnt/other/";
  after.DiskQuota = 1;
  EXPECT_FALSE(MovesCopyFolders(before, after));
  for (std::string ProgramSettings::*path :
       {&ProgramSettings::BackupPath, &ProgramSettings::DailyPath, &ProgramSettings::WeeklyPath,
        &ProgramSettings::MonthlyPath, &ProgramSettings::YearlyPath,
        &ProgramSettings::PeriodicalyPath}) {
    ProgramSettings moved = before;
    moved.*path += "x/";
    EXPECT_TRUE(MovesCopyFolders(before, moved));
  }
}

}  // namespace
}  // namespace rezerv
