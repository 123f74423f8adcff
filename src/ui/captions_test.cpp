// Every window's title, caption, hint, picture and column header, against the program's texts.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <map>

#include "support/ui/ui_test_fixture.h"

namespace rezerv::testing {
namespace {

// Captions are compared to the last character, trailing blanks included; giving them as a number
// keeps them visible. Blanks(14) after the 8 letters of "Добавить" makes a caption of 22
// characters. The count must not be negative, since the cast would turn it into a huge size.
std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// Chooses the branch of the switch in AreTheProgramsTexts. Headings and plain labels are both
// looked up by text alone and differ only in the font weight required.
enum class Part { kTitle, kControl, kColumn, kHeading, kLabel };

// One expectation, an aggregate that the makers below fill in member order, so moving a member
// here means changing them too. Members that a part does not use get "", -1 or false. control is
// joined into the trace as a C string and is therefore "" rather than null.
struct TextCase {
  const char* form;
  Part part;
  const char* control;  // designer name (kControl, kColumn)
  int column;           // kColumn
  std::string text;     // title, caption, column header, bold heading or label
  // Compared with the tool tip in every kControl case, so an empty hint demands that the control
  // has none.
  std::string hint;     // kControl
  // Read only when the control turns out to be a button; false then demands that it shows no
  // picture.
  bool picture;         // kControl: the button shows a picture
};

TextCase Title(const char* form, std::string text) {
  return {form, Part::kTitle, "", -1, std::move(text), {}, false};
}
// A picture is expected unless false is passed. For a control that is no button, caption and
// picture are not compared, only the tool tip.
TextCase Named(const char* form, const char* name, std::string caption, std::string hint,
               bool picture = true) {
  return {form, Part::kControl, name, -1, std::move(caption), std::move(hint), picture};
}
TextCase Column(const char* form, int column, std::string text) {
  return {form, Part::kColumn, "StringGrid1", column, std::move(text), {}, false};
}
TextCase Heading(const char* form, std::string text) {
  return {form, Part::kHeading, "", -1, std::move(text), {}, false};
}
TextCase Label(const char* form, std::string text) {
  return {form, Part::kLabel, "", -1, std::move(text), {}, false};
}
// A control with neither hint nor picture. The test insists on the empty tool tip, so one that
// gains a hint must move to Named with picture false.
TextCase Box(const char* form, const char* name, std::string caption) {
  return Named(form, name, std::move(caption), "", false);
}

// Built at the first call and handed out by reference, so the loop copies no strings. Every form
// named here needs an entry in the windows map of the test. The cases do not depend on each other,
// so their order is free and a window may have two headings, as TSelDir does.
const std::vector<TextCase>& Cases() {
  static const std::vector<TextCase> cases = {
      Title("TMainForm", "Программа резервного копирования"),
      Heading("TMainForm", "Настройка программы резервного копирования"),
      Named("TMainForm", "AddTask", "Добавить" + Blanks(14), "Добавление нового задания"),
      Named("TMainForm", "EditTask", "Редактировать" + Blanks(4), "Изменение выбранного задания"),
      Named("TMainForm", "DelTask", "Удалить" + Blanks(16), "Удаление выбранного задания"),
      Named("TMainForm", "OnOffTask", "Отключить" + Blanks(12), "Включение или выключение задачи"),
      Named("TMainForm", "UpSpeedButton1", "", "Передвинуть задачу вперед"),
      Named("TMainForm", "DownSpeedButton2", "", "Задвинуть задачу назад"),
      Named("TMainForm", "PlanedWorks", "Плановые задачи",
            "Редактирование списка запланированных событий"),
      Named("TMainForm", "About", "О программе..." + Blanks(5), ""),
      Named("TMainForm", "RunJob", "Выполнение задач", "Запуск включенных задач на выполнение"),
      Named("TMainForm", "Settings", " Настройка", "Настройка программы"),
      Named("TMainForm", "ViewLog", "Просмотр LOGа", "Просмотр событий"),
      Named("TMainForm", "Exit", "Закрыть", "Выход из программы"),
      Column("TMainForm", 0, "N"),
      Column("TMainForm", 1, "Наименование"),
      Column("TMainForm", 2, "Состояние"),
      Column("TMainForm", 3, "Каталог архивации"),
      Column("TMainForm", 4, "Последний архив"),

      Title("TLogViewForm", "Просмотр LOG файла"),
      Heading("TLogViewForm", "Просмотр LOG файла"),
      Named("TLogViewForm", "BitBtn2", "Очистить LOG", "Очистить журнал событий программы"),
      Named("TLogViewForm", "BitBtn1", "Закрыть", "Завершение просмотра событий"),
      Named("TLogViewForm", "DateTimePicker1", "", "Начальная дата периода", false),
      Named("TLogViewForm", "DateTimePicker2", "", "Конечная дата периода", false),
      Column("TLogViewForm", 0, "Дата"),
      Column("TLogViewForm", 1, "Время"),
      Column("TLogViewForm", 2, "Сообщение"),

      Title("TMoveTaskForm", "Запланированные задания"),
      Heading("TMoveTaskForm", "Запланированные задания по перемещению файлов"),
      Named("TMoveTaskForm", "BitBtn1", "Удалить задачу",
            "Удаление выделенного запланированного событий"),
      Named("TMoveTaskForm", "BitBtn3", "Удалить ВСЕ задачи",
            "Удаление всех запланированных событий"),
      Named("TMoveTaskForm", "BitBtn2", "OK", "Завершение просмотра запланированных событий"),
      Column("TMoveTaskForm", 0, "Откуда"),
      Column("TMoveTaskForm", 1, "Куда"),
      Column("TMoveTaskForm", 2, "Файл"),
      Column("TMoveTaskForm", 3, "Дата выполнения"),

      Named("TAboutForm", "OKButton", "OK", "", false),

      Title("TSetupForm", "Настройка программы"),
      Heading("TSetupForm", "Настройка параметров программы"),
      Label("TSetupForm", "Путь для архивирования:"),
      Box("TSetupForm", "CheckBoxReserv", "Резервный путь:"),
      Label("TSetupForm", "Ежедневно:"),
      Label("TSetupForm", "Еженедельно:"),
      Label("TSetupForm", "Ежемесячно:"),
      Label("TSetupForm", "Ежегодно:"),
      Label("TSetupForm", "Периодично:"),
      Label("TSetupForm", "Имя сервера:"),
      Label("TSetupForm", "Порт:"),
      Label("TSetupForm", "Шифрование:"),
      Named("TSetupForm", "ComboBoxSMTPSecurity", "",
            "Шифрование соединения с SMTP сервером: нет, STARTTLS (обычно порт 587) или TLS с "
            "начала соединения (обычно порт 465)",
            false),
      Label("TSetupForm", "Пользователь:"),
      Named("TSetupForm", "EditSMTPUser", "",
            "Имя для входа на SMTP сервер; пустое поле - без входа", false),
      Label("TSetupForm", "Пароль:"),
      Named("TSetupForm", "EditSMTPPassword", "",
            "Пароль для входа на SMTP сервер; хранится в файле настроек в защищенном виде и не "
            "показывается",
            false),
      Named("TSetupForm", "ButtonClearSMTPPassword", "", "Удалить сохраненный пароль"),
      Label("TSetupForm", "Файл сертификатов:"),
      Named("TSetupForm", "EditSMTPCAFile", "",
            "Файл PEM с сертификатами доверенных центров сертификации; пустое поле - системное "
            "хранилище сертификатов",
            false),
      Named("TSetupForm", "SpeedButtonSMTPCAFile", "", "Выбрать файл сертификатов"),
      Label("TSetupForm", "e-Mail с которого отправлять:"),
      Label("TSetupForm", "e-Mail`ы на которые отправлять сообщения:"),
      Label("TSetupForm", "e-Mail для отправки на пейджер (в Cyrillic KOI8-R):"),
      Box("TSetupForm", "MailReportDetails0", "Высылать весь LOG за сеанс"),
      Box("TSetupForm", "MailReportDetails1", "Оповещать только об ошибках"),
      Box("TSetupForm", "ShowFreeSpaceOnStartup", "При старте отображать свободный"),
      Label("TSetupForm", "объем диска"),
      Box("TSetupForm", "ShowArchErrorOnLog", "Выводить в файл событий ошибки"),
      Label("TSetupForm", "при упаковке данных."),
      Named("TSetupForm", "ButtonCheckMail", "Проверить",
            "Отправить проверочное сообщение с указанными настройками почты"),
      Box("TSetupForm", "ActivateSort", "Активировать механизм сортировки резервных копий"),
      Label("TSetupForm", "Число строк в LOG файле:"),
      Box("TSetupForm", "ReportType0", "Подробный отчет о работе программы в LOG-файле"),
      Box("TSetupForm", "ReportType1", "Только сообщения о важных событиях и ошибках"),
      Box("TSetupForm", "CheckBoxUseNTFS",
          "Использовать функцию NTFS Stream (рекомендуется при упаковке NTFS дисков)"),
      Box("TSetupForm", "CheckBoxShowMessage",
          "Выводить сообщения архиватора на экран при его работе"),
      Box("TSetupForm", "CheckBoxVerifyArchives", "Проверять архив после упаковки"),
      Label("TSetupForm", "Степень сжатия при упаковке: (0-без сжатия ... 5-максимальное сжатие)"),
      Label("TSetupForm", "Лимит свободного пространства на диске (Мб):"),
      Named("TSetupForm", "SaveSettings", "Сохранить настройки", ""),
      Named("TSetupForm", "BitBtn2", "Далее", ""),
      Named("TSetupForm", "BitBtn3", "Отмена", ""),

      Title("TSelDir", "Выберите директорию"),
      Heading("TSelDir", "Выберите каталог для резервного копирования"),
      Label("TSelDir", "Выберите каталог:"),
      Named("TSelDir", "DirectoryListBox1", "", "Дерево каталогов", false),
      Named("TSelDir", "SpeedButton1", "", "Создание нового каталога"),
      Named("TSelDir", "SpeedButton2", "", "Удаление пустого каталога"),
      Named("TSelDir", "DriveComboBox1", "", "Список логических дисков", false),
      Named("TSelDir", "BitBtn2", "OK", ""),
      Named("TSelDir", "BitBtn1", "Отмена", ""),
      Heading("TSelDir", "Введите название нового каталога:"),
      Named("TSelDir", "BitBtn3", "OK", "Создание каталога"),
      Named("TSelDir", "BitBtn4", "Отмена", "Отмена создания каталога"),
  };
  return cases;
}

// Searches nested widgets too, since findChildren descends through the whole window. Text and
// weight must match on the same label: one with the right text but the wrong weight is passed over
// and the search goes on. Visibility is not asked, so a hidden label counts.
bool HasLabel(QWidget& window, const std::string& text, bool bold) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().toStdString() == text && label->font().bold() == bold) return true;
  }
  return false;
}

class WindowTexts : public UiTest {};

TEST_F(WindowTexts, AreTheProgramsTexts) {
  // The main, log and schedule windows are compared in the state these calls leave; the other
  // three get no such call here.
  forms.main.show();
  forms.log_view.ShowLog();
  forms.move_task.FillFromSchedule();
  // Keyed by std::string so that c.form is found by its characters; with const char* keys the map
  // would compare addresses.
  const std::map<std::string, QWidget*> windows = {
      {"TMainForm", &forms.main},          {"TLogViewForm", &forms.log_view},
      {"TMoveTaskForm", &forms.move_task}, {"TAboutForm", &forms.about},
      {"TSetupForm", &forms.setup},        {"TSelDir", &forms.sel_dir}};
  for (const TextCase& c : Cases()) {
    // Many cases share the few checks below, so a failing line alone would not tell which case
    // broke. The trace does, for example TMainForm StringGrid1 "N" for the first column header.
    SCOPED_TRACE(std::string(c.form) + " " + c.control + " \"" + c.text + "\"");
    // at() throws for a form that has no entry, which fails the test and leaves the later cases
    // unchecked.
    QWidget& window = *windows.at(c.form);
    EXPECT_EQ(window.objectName().toStdString(), c.form);
    // A new Part needs a branch here: without one its cases would pass on the object name alone.
    switch (c.part) {
      case Part::kTitle:
        EXPECT_EQ(window.windowTitle().toStdString(), c.text);
        break;
      case Part::kHeading:
        EXPECT_TRUE(HasLabel(window, c.text, true));
        break;
      case Part::kLabel:
        EXPECT_TRUE(HasLabel(window, c.text, false));
        break;
      case Part::kColumn:
        // Only the listed columns are compared, by position from 0: a swapped pair fails, while a
        // further column in the grid goes unnoticed.
        EXPECT_EQ(HeaderTexts(UiTest::Control<QTableWidget>(window, c.control)).at(c.column),
                  c.text);
        break;
      case Part::kControl: {
        QWidget& control = UiTest::Control(window, c.control);
        EXPECT_EQ(control.toolTip().toStdString(), c.hint);
        // Null for a control that is no button, which then has only its tool tip compared. Check
        // boxes and radio buttons derive from QAbstractButton too, so their captions are compared
        // as well.
        if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
          EXPECT_EQ(button->text().toStdString(), c.text);
          // An icon made from a file name is not null even if the file cannot be loaded, so a 16
          // by 16 pixmap is asked for as proof. An unexpected picture fails just like a missing
          // one.
          EXPECT_EQ(!button->icon().isNull() && !button->icon().pixmap(16, 16).isNull(), c.picture);
        }
        break;
      }
    }
  }
}

// Compares the whole list, so a choice added, dropped or moved fails: index 0 must be "нет", 1
// STARTTLS and 2 TLS.
TEST_F(WindowTexts, MailSecurityChoicesAreInTheOrderOfTheSetting) {
  const auto& choices = UiTest::Control<QComboBox>(forms.setup, "ComboBoxSMTPSecurity");
  std::vector<std::string> texts;
  for (int index = 0; index < choices.count(); ++index) {
    texts.push_back(choices.itemText(index).toStdString());
  }
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // further macro arguments.
  EXPECT_EQ(texts, (std::vector<std::string>{"нет", "STARTTLS", "TLS"}));
}

TEST_F(WindowTexts, PeriodFilterOfTheLogViewerStaysHidden) {
  forms.log_view.ShowLog();
  for (const char* name : {"Label3", "DateTimePicker1", "DateTimePicker2"}) {
    SCOPED_TRACE(name);
    // isHidden() asks whether the control itself is hidden. Asking only whether it is visible
    // would prove less, because a control in a window that is not on screen is not visible either.
    EXPECT_TRUE(UiTest::Control(forms.log_view, name).isHidden());
  }
}

}  // namespace
}  // namespace rezerv::testing
