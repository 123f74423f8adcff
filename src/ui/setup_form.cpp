/*
 * Shows the program settings on four tab pages and takes them over as a whole. Each setting's key
 * is tied to its widget by a SettingBinding, which writes the setting's text into the widget and
 * reads it back; the list bindings_ drives both Fill and ReadInput. Applying reads the fields,
 * checks them, asks where needed and only then creates folders and replaces the settings, so a
 * refusal changes nothing. The report type is the exception, as its buttons write to the settings
 * at once. The two root folder fields are also checked when the focus leaves them.
 */
#include "ui/setup_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <tuple>

#include "config/config_file.h"
#include "config/password_vault.h"
#include "config/settings_input.h"
#include "platform/paths.h"
#include "ui/control_makers.h"
#include "ui/dialog_frame.h"
#include "ui/forms.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr QSize kSize(560, 540);
// Base width of the number fields: Edit7 takes half of it, 35, and the quota field 30 more, 100.
constexpr int kShortField = 70;

// The question of an apply that moves the tree of copies while operations are planned in it.
constexpr char kMovesCopiesQuestion[] =
    "В списке запланированных заданий есть перемещения и удаления копий. Они ищут файлы в "
    "каталогах копий по их настройкам: после смены пути для архивирования или подкаталогов "
    "прежние копии не будут найдены, и эти задания не выполнятся. Файлы при этом не "
    "переносятся. Сохранить новые пути?";

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption) {
  return Named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const char* caption) {
  return Named(new QRadioButton(QString::fromUtf8(caption), parent), name);
}

QLabel* NewLabel(QWidget* parent, const char* text) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// A field that takes only decimal digits, whether typed, pasted or dropped.
void AcceptDigitsOnly(QLineEdit* field) {
  // The pattern matches empty text and any number of digits, so the field can be cleared and the
  // size of the number is not limited here. The field owns the validator.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
}

// The caption of a check box continued on the next line, below its text.
QLabel* Continuation(QWidget* parent, const char* text) {
  auto* label = NewLabel(parent, text);
  // The height of an empty check box stands in for the width of its square, and 2 pixels are
  // added, so that the text starts roughly below the caption above it.
  label->setIndent(QCheckBox().sizeHint().height() + 2);
  return label;
}

// The adapters between a setting's text (SettingText) and the widget that shows it.
SettingBinding BindingOf(std::string_view key, QLineEdit* edit) {
  // The functions hold the bare widget pointer, so a binding may be used only as long as its
  // widget lives. The key is copied and need not outlive the call.
  return {std::string(key), edit, [edit](const QString& text) { edit->setText(text); },
          [edit] { return edit->text(); }};
}

// Only "1" checks the box; other text, empty text included, clears it.
SettingBinding BindingOf(std::string_view key, QCheckBox* box) {
  return {std::string(key), box, [box](const QString& text) { box->setChecked(text == "1"); },
          [box] { return QString(box->isChecked() ? "1" : "0"); }};
}

SettingBinding BindingOf(std::string_view key, QSlider* slider) {
  return {std::string(key), slider,
          [slider](const QString& text) { slider->setValue(text.toInt()); },
          [slider] { return QString::number(slider->value()); }};
}

// A line edit read without the blanks at its ends.
SettingBinding TrimmedBindingOf(std::string_view key, QLineEdit* edit) {
  SettingBinding binding = BindingOf(key, edit);
  // Only reading is replaced; a stored text is still shown with its blanks.
  binding.read = [edit] { return edit->text().trimmed(); };
  return binding;
}

// The reserve path and its box, which is on while there is a path; toggled follows a change.
SettingBinding ReserveBindingOf(QLineEdit* edit, QCheckBox* box, std::function<void()> toggled) {
  SettingBinding binding = TrimmedBindingOf("ReservedPath", edit);
  binding.show = [=](const QString& text) {
    edit->setText(text);
    // setChecked does not emit clicked, the signal the form listens to, so toggled has to be
    // called by hand. It comes last because the handler reads the state of the box.
    box->setChecked(!text.isEmpty());
    toggled();
  };
  return binding;
}

// The index is the setting.
SettingBinding BindingOf(std::string_view key, QComboBox* combo) {
  return {std::string(key), combo,
          [combo](const QString& text) { combo->setCurrentIndex(text.toInt()); },
          [combo] { return QString::number(combo->currentIndex()); }};
}

// A radio pair: each button stands for a value; other values select fallback. Reads the value of
// the selected button, the second's when none is.
SettingBinding ChoiceOf(std::string_view key, QRadioButton* first, QRadioButton* second,
                        QRadioButton* fallback) {
  // For ReportType the fallback is the first button, so a stored 7 selects it and is read back as
  // "0"; for MailReportDetails it is the second, and the same 7 is read back as "1". The first
  // button also stands for the setting when FieldControl looks for its control.
  return {std::string(key), first,
          [=](const QString& text) {
            (text == "0" ? first : text == "1" ? second : fallback)->setChecked(true);
          },
          [first] { return QString(first->isChecked() ? "0" : "1"); }};
}

// Two radio buttons in a widget of their own, apart from the other buttons of their page.
QWidget* RadioPair(QRadioButton* first, QRadioButton* second) {
  // Radio buttons with the same parent exclude one another, so two pairs placed directly on a page
  // would act as one group. Adding the buttons to the layout moves them from the page into this
  // widget.
  auto* pair = new QWidget(first->parentWidget());
  auto* column = new QVBoxLayout(pair);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(first);
  column->addWidget(second);
  return pair;
}

}  // namespace

// Chooses the BindingOf overload by the widget's type and hands the widget back, so that a call
// can stand inside addWidget or an assignment. A key should be bound once: ReadInput would keep
// the value of its last binding, while FieldControl finds the first.
template <class Widget>
Widget* TSetupForm::Bind(std::string_view key, Widget* widget) {
  bindings_.push_back(BindingOf(key, widget));
  return widget;
}

TSetupForm::TSetupForm(UiContext& ui, Forms& forms) : QDialog(nullptr), ui_(ui), forms_(forms) {
  NameDialog(this, "TSetupForm", QStringLiteral("Настройка программы"));
  resize(kSize);

  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  // The builders create their pages without a parent, and addTab passes the ownership to the tab
  // widget. They also fill bindings_, so Fill and ReadInput must not run before all four are done.
  location_page_ = BuildLocationPage();
  notification_page_ = BuildNotificationPage();
  QWidget* sorting_page = BuildSortingPage();
  misc_page_ = BuildMiscPage();
  PageControl1->addTab(location_page_, QStringLiteral("Расположение копий"));
  PageControl1->addTab(notification_page_, QStringLiteral("Оповещение"));
  PageControl1->addTab(sorting_page, QStringLiteral("Сортировка"));
  PageControl1->addTab(misc_page_, QStringLiteral("Разное"));
  PageControl1->setCurrentWidget(sorting_page);

  SaveSettings = NewPictureButton(this, "SaveSettings", QStringLiteral("Сохранить настройки"), {},
                                  pictures::kSave);
  BitBtn2 = NewPictureButton(this, "BitBtn2", QStringLiteral("Далее"), {}, pictures::kOk);
  BitBtn3 = NewPictureButton(this, "BitBtn3", QStringLiteral("Отмена"), {}, pictures::kClose);
  // Applies and leaves the dialog open, while BitBtn2 applies and closes it.
  connect(SaveSettings, &QPushButton::clicked, this, &TSetupForm::SaveSettingsClick);
  connect(BitBtn2, &QPushButton::clicked, this, &TSetupForm::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(8, 8, 8, 4);
  middle->addWidget(PageControl1);

  SetDialogFrame(this, {pictures::kSettings, QStringLiteral("Настройка параметров программы"), {}},
                 middle, {SaveSettings}, {BitBtn2, BitBtn3});

  // The signal reports focus changes of the whole application, so FocusChanged has to sort out
  // those that concern this form.
  connect(qApp, &QApplication::focusChanged, this, &TSetupForm::FocusChanged);
}

QWidget* TSetupForm::BuildLocationPage() {
  auto* page = new QWidget;
  Edit1 = NewEdit(page, "Edit1");
  SpeedButton1 = NewFlatPictureButton(page, "SpeedButton1", {}, pictures::kDirectory);
  CheckBoxReserv = NewCheckBox(page, "CheckBoxReserv", SettingCaption("ReservedPath").c_str());
  Edit8 = NewEdit(page, "Edit8");
  // The box has no binding of its own: showing the path sets it, and ReadInput passes its state on
  // separately.
  bindings_.push_back(ReserveBindingOf(Edit8, CheckBoxReserv, [this] { CheckBoxReservClick(); }));
  SpeedButton2 = NewFlatPictureButton(page, "SpeedButton2", {}, pictures::kDirectory);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { PickFolder(Edit1); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { PickFolder(Edit8); });
  connect(CheckBoxReserv, &QCheckBox::clicked, this, &TSetupForm::CheckBoxReservClick);

  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setVerticalSpacing(8);
  grid->addWidget(NewLabel(page, SettingCaption("BackupPath").c_str()), 0, 0);
  grid->addWidget(Bind("BackupPath", Edit1), 0, 1);
  grid->addWidget(SpeedButton1, 0, 2);
  grid->addWidget(CheckBoxReserv, 1, 0);
  grid->addWidget(Edit8, 1, 1);
  grid->addWidget(SpeedButton2, 1, 2);
  grid->setRowMinimumHeight(2, 12);
  // Setting key, object name and the member that receives the field. Rows 0 and 1 hold the two
  // roots and row 2 is a gap, so the five subfolders take rows 3 to 7 and the stretch below them
  // goes to row 8.
  const std::tuple<const char*, const char*, QLineEdit**> sub_paths[] = {
      {"DailyPath", "Edit2", &Edit2},
      {"WeeklyPath", "Edit3", &Edit3},
      {"MonthlyPath", "Edit4", &Edit4},
      {"YearlyPath", "Edit5", &Edit5},
      {"PeriodicalyPath", "Edit6", &Edit6}};
  int row = 3;
  for (const auto& [key, name, field] : sub_paths) {
    grid->addWidget(NewLabel(page, SettingCaption(key).c_str()), row, 0);
    grid->addWidget(*field = Bind(key, NewEdit(page, name)), row++, 1);
  }
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* TSetupForm::BuildNotificationPage() {
  auto* page = new QWidget;
  EditSMTPServer = Bind("SMTPServer", NewEdit(page, "EditSMTPServer"));
  EditSMTPPort = Bind("SMTPPort", NewEdit(page, "EditSMTPPort"));
  EditSMTPPort->setFixedWidth(kShortField);
  AcceptDigitsOnly(EditSMTPPort);
  EditMailFrom = Bind("MailFrom", NewEdit(page, "EditMailFrom"));
  EditMailTo = Bind("MailTo", NewEdit(page, "EditMailTo"));
  EditMailPager = Bind("MailPager", NewEdit(page, "EditMailPager"));
  MailReportDetails0 = NewRadio(page, "MailReportDetails0", "Высылать весь LOG за сеанс");
  MailReportDetails1 = NewRadio(page, "MailReportDetails1", "Оповещать только об ошибках");
  QWidget* details = RadioPair(MailReportDetails0, MailReportDetails1);
  // Stored values other than 0 and 1 select the second button, reporting errors only.
  bindings_.push_back(
      ChoiceOf("MailReportDetails", MailReportDetails0, MailReportDetails1, MailReportDetails1));
  ShowFreeSpaceOnStartup =
      NewCheckBox(page, "ShowFreeSpaceOnStartup", "При старте отображать свободный");
  ShowArchErrorOnLog = NewCheckBox(page, "ShowArchErrorOnLog", "Выводить в файл событий ошибки");

  // Bound before its items exist, which works because a binding touches the widget only when Fill
  // or ReadInput runs. The position of an item is what gets stored (0 for none, 1 for STARTTLS, 2
  // for TLS), so reordering the items would change the meaning of stored settings.
  ComboBoxSMTPSecurity = Bind("SMTPSecurity", Named(new QComboBox(page), "ComboBoxSMTPSecurity"));
  ComboBoxSMTPSecurity->addItems({QStringLiteral("нет"), QStringLiteral("STARTTLS"),
                                  QStringLiteral("TLS")});  // the index is SMTPSecurity
  ComboBoxSMTPSecurity->setToolTip(QStringLiteral(
      "Шифрование соединения с SMTP сервером: нет, STARTTLS (обычно порт 587) или TLS с начала "
      "соединения (обычно порт 465)"));
  EditSMTPUser = Bind("SMTPUser", NewEdit(page, "EditSMTPUser"));
  EditSMTPUser->setToolTip(QStringLiteral("Имя для входа на SMTP сервер; пустое поле - без входа"));
  EditSMTPPassword = NewEdit(page, "EditSMTPPassword");
  EditSMTPPassword->setEchoMode(QLineEdit::Password);
  // Not made with Bind, because a plain line edit binding would put the stored text into the
  // field.
  bindings_.push_back(PasswordBinding());
  EditSMTPPassword->setToolTip(QStringLiteral(
      "Пароль для входа на SMTP сервер; хранится в файле настроек в защищенном виде и не "
      "показывается"));
  ButtonClearSMTPPassword =
      NewFlatPictureButton(page, "ButtonClearSMTPPassword",
                           QStringLiteral("Удалить сохраненный пароль"), pictures::kDelete);
  EditSMTPCAFile = Bind("SMTPCAFile", NewEdit(page, "EditSMTPCAFile"));
  EditSMTPCAFile->setToolTip(QStringLiteral(
      "Файл PEM с сертификатами доверенных центров сертификации; пустое поле - системное "
      "хранилище сертификатов"));
  SpeedButtonSMTPCAFile =
      NewFlatPictureButton(page, "SpeedButtonSMTPCAFile",
                           QStringLiteral("Выбрать файл сертификатов"), pictures::kDirectory);
  ButtonCheckMail = NewPictureButton(page, "ButtonCheckMail", QStringLiteral("Проверить"),
                                     QStringLiteral("Отправить проверочное сообщение с "
                                                    "указанными настройками почты"),
                                     pictures::kCheck);
  connect(ButtonClearSMTPPassword, &QToolButton::clicked, this,
          &TSetupForm::ButtonClearSMTPPasswordClick);
  connect(SpeedButtonSMTPCAFile, &QToolButton::clicked, this,
          &TSetupForm::SpeedButtonSMTPCAFileClick);
  connect(ButtonCheckMail, &QPushButton::clicked, this, &TSetupForm::ButtonCheckMailClick);

  auto* server = new QHBoxLayout;
  server->addWidget(EditSMTPServer, 1);
  server->addWidget(NewLabel(page, SettingCaption("SMTPPort").c_str()));
  server->addWidget(EditSMTPPort);

  // The mail server's security and login, below the server line.
  auto* login = new QGridLayout;
  login->setContentsMargins(0, 4, 0, 0);
  login->setVerticalSpacing(3);
  auto* security = new QHBoxLayout;
  security->addWidget(ComboBoxSMTPSecurity);
  security->addSpacing(12);
  security->addWidget(NewLabel(page, SettingCaption("SMTPUser").c_str()));
  security->addWidget(EditSMTPUser, 1);
  auto* password = new QHBoxLayout;
  password->addWidget(EditSMTPPassword, 1);
  password->addWidget(ButtonClearSMTPPassword);
  auto* ca_file = new QHBoxLayout;
  ca_file->addWidget(EditSMTPCAFile, 1);
  ca_file->addWidget(SpeedButtonSMTPCAFile);
  login->addWidget(NewLabel(page, SettingCaption("SMTPSecurity").c_str()), 0, 0);
  login->addLayout(security, 0, 1);
  login->addWidget(NewLabel(page, SettingCaption("SMTPPassword").c_str()), 1, 0);
  login->addLayout(password, 1, 1);
  login->addWidget(NewLabel(page, SettingCaption("SMTPCAFile").c_str()), 2, 0);
  login->addLayout(ca_file, 2, 1);
  // No member keeps this field; after construction the form reaches it through its binding.
  QLineEdit* report_url = Bind("ReportURL", NewEdit(page, "EditReportURL"));
  report_url->setPlaceholderText(QStringLiteral("http:// или https://; пусто - не запрашивать"));
  report_url->setToolTip(QStringLiteral(
      "Адрес, который запуск по расписанию запрашивает в конце с итогом (status=ok, incomplete "
      "или failed), например адрес службы наблюдения"));
  login->addWidget(NewLabel(page, SettingCaption("ReportURL").c_str()), 3, 0);
  login->addWidget(report_url, 3, 1);
  login->setColumnStretch(1, 1);

  auto* report = new QHBoxLayout;
  report->addWidget(details);
  report->addStretch(1);
  report->addWidget(ButtonCheckMail, 0, Qt::AlignBottom);

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(3);
  column->addWidget(NewLabel(page, SettingCaption("SMTPServer").c_str()));
  column->addLayout(server);
  column->addLayout(login);
  column->addSpacing(4);
  column->addWidget(NewLabel(page, SettingCaption("MailFrom").c_str()));
  column->addWidget(EditMailFrom);
  column->addSpacing(4);
  column->addWidget(NewLabel(page, SettingCaption("MailTo").c_str()));
  column->addWidget(EditMailTo);
  column->addSpacing(4);
  column->addWidget(NewLabel(page, SettingCaption("MailPager").c_str()));
  column->addWidget(EditMailPager);
  column->addSpacing(8);
  column->addLayout(report);
  column->addSpacing(8);
  column->addWidget(Bind("ShowFreeSpaceOnStartup", ShowFreeSpaceOnStartup));
  column->addWidget(Continuation(page, "объем диска"));
  column->addWidget(Bind("ShowArchErrorOnLog", ShowArchErrorOnLog));
  column->addWidget(Continuation(page, "при упаковке данных."));
  column->addStretch(1);
  return page;
}

QWidget* TSetupForm::BuildSortingPage() {
  auto* page = new QWidget;
  ActivateSort =
      NewCheckBox(page, "ActivateSort", "Активировать механизм сортировки резервных копий");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(12, 12, 12, 12);
  column->addWidget(Bind("ActivateSort", ActivateSort));
  column->addStretch(1);
  return page;
}

QWidget* TSetupForm::BuildMiscPage() {
  auto* page = new QWidget;
  MaskEdit1 = NewEdit(page, "MaskEdit1");
  // These positions may stay empty, so a shorter number such as 50 can be entered, but a fifth
  // digit has no place. Fill deals with stored numbers that are longer.
  MaskEdit1->setInputMask(QStringLiteral("0000; "));  // four digit positions, blanks as spaces
  bindings_.push_back(TrimmedBindingOf("LogFileRowCount", MaskEdit1));
  MaskEdit1->setFixedWidth(kShortField);
  ReportType0 = NewRadio(page, "ReportType0", "Подробный отчет о работе программы в LOG-файле");
  ReportType1 = NewRadio(page, "ReportType1", "Только сообщения о важных событиях и ошибках");
  QWidget* report = RadioPair(ReportType0, ReportType1);
  bindings_.push_back(ChoiceOf("ReportType", ReportType0, ReportType1, ReportType0));
  // The report type takes effect at once, and keeps it even when the dialog is cancelled.
  connect(ReportType0, &QRadioButton::clicked, this, [this] { ui_.state.settings.ReportType = 0; });
  // Listens to clicked and not to toggled: Fill checks a button from code, and that must not write
  // to the settings.
  connect(ReportType1, &QRadioButton::clicked, this, [this] { ui_.state.settings.ReportType = 1; });
  CheckBoxUseNTFS =
      NewCheckBox(page, "CheckBoxUseNTFS",
                  "Использовать функцию NTFS Stream (рекомендуется при упаковке NTFS дисков)");
  CheckBoxShowMessage = NewCheckBox(page, "CheckBoxShowMessage",
                                    "Выводить сообщения архиватора на экран при его работе");
  TrackBar1 = Bind("RAR_CompressMetod", Named(new QSlider(Qt::Horizontal, page), "TrackBar1"));
  // Has to be set before Fill runs, as the slider cuts a value to the range it has at that moment.
  TrackBar1->setRange(0, 5);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setTickInterval(1);
  Edit7 = NewEdit(page, "Edit7");
  Edit7->setReadOnly(true);
  Edit7->setFixedWidth(kShortField / 2);
  connect(TrackBar1, &QSlider::valueChanged, this, &TSetupForm::TrackBar1Change);
  // valueChanged is emitted only when the value differs from the one before. Without this call
  // Edit7 would stay empty when Fill sets the slider to 0, where it already stands.
  TrackBar1Change(TrackBar1->value());
  EditQuota = NewEdit(page, "EditQuota");
  EditQuota->setFixedWidth(kShortField + 30);
  AcceptDigitsOnly(EditQuota);
  EditStoredTypes = NewEdit(page, "EditStoredTypes");
  EditStoredTypes->setToolTip(QStringLiteral(
      "Файлы этих типов уже сжаты (архивы, документы Office, pdf, рисунки, видео): архиватор "
      "хранит их как есть, что ускоряет упаковку"));
  ButtonModernStoredTypes = NewPictureButton(
      page, "ButtonModernStoredTypes", QStringLiteral("Современные форматы"),
      QStringLiteral("Добавить в список сжатые форматы наших дней: docx, xlsx, pptx, odt, pdf, "
                     "png, 7z, gz, xz, mp4, mkv, flac, heic, webp и другие"),
      pictures::kAdd);
  connect(ButtonModernStoredTypes, &QPushButton::clicked, this,
          &TSetupForm::ButtonModernStoredTypesClick);

  auto* rows = new QHBoxLayout;
  rows->addWidget(NewLabel(page, SettingCaption("LogFileRowCount").c_str()));
  rows->addWidget(MaskEdit1);
  rows->addStretch(1);
  auto* track = new QHBoxLayout;
  track->addWidget(TrackBar1, 1);
  track->addWidget(Edit7);
  auto* stored = new QHBoxLayout;
  stored->addWidget(Bind("StoredTypes", EditStoredTypes), 1);
  stored->addWidget(ButtonModernStoredTypes);
  auto* quota = new QHBoxLayout;
  quota->addWidget(NewLabel(page, SettingCaption("DiskQuota").c_str()));
  quota->addWidget(Bind("DiskQuota", EditQuota));
  quota->addStretch(1);

  // A number of a few digits after its caption, bound to its key.
  const auto short_number = [&](std::string_view key, const char* name) {
    QLineEdit* edit = NewEdit(page, name);
    edit->setFixedWidth(kShortField);
    AcceptDigitsOnly(edit);
    auto* line = new QHBoxLayout;
    line->addWidget(NewLabel(page, SettingCaption(key).c_str()));
    line->addWidget(Bind(key, edit));
    line->addStretch(1);
    return line;
  };

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  column->addLayout(rows);
  column->addWidget(report);
  column->addSpacing(6);
  column->addWidget(Bind("RAR_UseNTFSstream", CheckBoxUseNTFS));
  column->addWidget(Bind("RAR_ShowMessage", CheckBoxShowMessage));
  column->addWidget(Bind("VerifyArchives", NewCheckBox(page, "CheckBoxVerifyArchives",
                                                       "Проверять архив после упаковки")));
  column->addSpacing(6);
  column->addWidget(
      NewLabel(page, "Степень сжатия при упаковке: (0-без сжатия ... 5-максимальное сжатие)"));
  column->addLayout(track);
  column->addSpacing(6);
  column->addWidget(NewLabel(page, SettingCaption("StoredTypes").c_str()));
  column->addLayout(stored);
  column->addSpacing(6);
  column->addLayout(quota);
  column->addSpacing(6);
  column->addLayout(short_number("RecheckMinutes", "EditRecheckMinutes"));
  column->addLayout(short_number("RecoveryPercent", "EditRecoveryPercent"));
  column->addStretch(1);
  return page;
}

void TSetupForm::Fill() {
  for (const SettingBinding& binding : bindings_) {
    // Overwrites whatever was typed but not applied, since each widget is set from the current
    // settings.
    binding.show(Text(SettingText(ui_.state.settings, binding.key)));
  }
  // A stored row count that the four digit positions cannot hold is not shown cut.
  if (const auto problem = StoredRowCountProblem(ui_.state.settings.LogFileRowCount)) {
    // Done after the loop, which has already put the shortened number in: a stored 12345 would
    // stand there as 1234 and be taken over as such by the next apply.
    MaskEdit1->clear();
    ui_.dialogs.ShowNotice(*problem);
  }
}

SettingsInput TSetupForm::ReadInput() const {
  SettingsInput in;
  // Kept apart from the fields because a box that is on with an empty path differs from one that
  // is off: the first brings a notice in SaveSettingsClick, the second does not.
  in.reserve_on = CheckBoxReserv->isChecked();
  for (const SettingBinding& binding : bindings_) {
    in.fields[binding.key] = binding.read().toStdString();
  }
  return in;
}

QWidget& TSetupForm::FieldControl(std::string_view key) const {
  for (const SettingBinding& binding : bindings_) {
    if (binding.key == key) return *binding.control;
  }
  // A key without a binding leads to the main root field, so that a refusal still has a control to
  // put the focus on.
  return *Edit1;
}

void TSetupForm::ShowRefusal(const SettingsRefusal& refusal) {
  ui_.dialogs.ShowNotice(refusal.message);
  QWidget& control = FieldControl(refusal.key);
  // Brings up the page before the focus moves, so that the user sees the field in question. This
  // needs the control to be a direct child of its tab page, which is why the fields are created
  // with the page as parent even when they sit in nested layouts.
  PageControl1->setCurrentWidget(control.parentWidget());
  control.setFocus();
}

std::string TSetupForm::OnDisk(const QString& root) const {
  // Checks and creation of the root folders go through here, so they agree on which folder a text
  // means relative to the program's folder. Messages show the text as typed.
  return platform::UnderFolder(ui_.state.context.ProgramDir, root.toStdString());
}

// A failure goes to the log and into a notice but does not stop the caller: SaveSettingsClick goes
// on and takes the path over although its folder is missing. An existing folder is accepted
// silently.
void TSetupForm::CreateRoot(const QString& root, const std::string& failure) {
  platform::System& system = ui_.state.system;
  const std::string folder = OnDisk(root);
  if (system.DirectoryExists(folder) || system.CreateDirectory(folder)) return;
  const std::string message = failure + root.toStdString();
  ui_.state.WriteLog(1, message);
  ui_.dialogs.ShowNotice(message);
}

void TSetupForm::RootFieldExit(QLineEdit* field) {
  const QString text = field->text();
  platform::System& system = ui_.state.system;
  if (system.DirectoryExists(OnDisk(text))) return;
  const std::string shown = text.toStdString();
  if (!ui_.dialogs.AskYesNo("Внимание!",
                            "Каталог " + shown + " не доступен! Попытаться его создать?")) {
    // "No" sends the user back to correct the path. After "yes" the focus stays where it went,
    // even when the folder cannot be created and only a notice follows.
    field->setFocus();
    return;
  }
  if (!system.CreateDirectory(OnDisk(text))) {
    ui_.dialogs.ShowNotice("ОШИБКА! Не могу создать директорию " + shown + " укажите другой путь!");
  }
}

// Edit1Exit and Edit8Exit: only when the focus moves on within the dialog, not to "Отмена", and
// never while another check is under way.
void TSetupForm::FocusChanged(QWidget* old, QWidget* now) {
  if (checking_exit_ || (old != Edit1 && old != Edit8)) return;
  // now is null when the focus leaves the application, for example on switching to another
  // program; no question is asked then.
  if (now == nullptr || now == BitBtn3 || !isAncestorOf(now)) return;
  // The question takes the focus itself, and both giving it back and setFocus in RootFieldExit
  // signal further changes. The flag keeps these from starting a second check, and the rollback
  // clears it on every way out.
  const QScopedValueRollback one_check_at_a_time(checking_exit_, true);
  // old is Edit1 or Edit8 after the test above, so the cast is to its real type.
  RootFieldExit(static_cast<QLineEdit*>(old));
}

void TSetupForm::PickFolder(QLineEdit* field) {
  TSelDir& picker = forms_.sel_dir;
  // The picker is a shared instance, so its title is set again for each use.
  picker.setWindowTitle(QStringLiteral("Выберите директорию"));
  // Both buttons start at the main root when it exists.
  const std::string main_root = OnDisk(Edit1->text());
  if (!Edit1->text().isEmpty() && ui_.state.system.DirectoryExists(main_root)) {
    // When this is skipped, the picker opens at the folder it showed last.
    picker.SetDirectory(main_root);
  }
  ui_.modal.ShowModal(picker);
  // After OK the result ends in a separator, so choosing /data/Reports puts "/data/Reports/" into
  // the field. Any other way of closing leaves the field alone.
  if (picker.Result() != "!Cancel") field->setText(Text(picker.Result()));
}

// Returns false when nothing was applied. Everything that can refuse comes first: the check of the
// input, the check of a new password and the question about planned operations. After that folders
// are created on disk and problems are only reported, so a new reason to refuse belongs before the
// first CreateRoot.
bool TSetupForm::SaveSettingsClick() {
  ProgramState& state = ui_.state;
  // A snapshot: the changes made to Edit8 further down do not affect it.
  const SettingsInput input = ReadInput();
  if (const std::optional<SettingsRefusal> refusal = CheckSettingsInput(input)) {
    ShowRefusal(*refusal);
    return false;
  }
  // Worked out as a separate copy, so that the old settings stay available for the comparisons
  // below and remain in force if one of them ends in a refusal.
  const ProgramSettings applied = AppliedSettings(state.settings, input);
  // A new mail password is taken only when a key can protect it; the field keeps it.
  if (!applied.SMTPPassword.empty() && applied.SMTPPassword != state.settings.SMTPPassword) {
    // An empty or unchanged password does not get here, so the other settings can still be saved
    // when no key is available.
    if (std::optional<std::string> refusal = PasswordVault(state.system).NewPasswordRefusal()) {
      ShowRefusal({"SMTPPassword", *refusal});
      return false;
    }
  }
  // The question comes last in the condition, so it is asked only when operations are planned and
  // the new settings would also move the copy folders.
  if (!state.RenameGrid.IsEmpty() && MovesCopyFolders(state.settings, applied) &&
      !ui_.dialogs.AskYesNo("Внимание!", kMovesCopiesQuestion)) {
    return false;
  }

  CreateRoot(Edit1->text(), "ОШИБКА! Невозможно создать первичный каталог: ");
  // Shows the path as it was read, without blanks at its ends. If the reserve is on, the next step
  // replaces it with the form that is stored.
  Edit8->setText(Text(std::string(input.Field("ReservedPath"))));
  // Three cases: on with a path creates that folder, on without a path announces that the
  // program's folder will serve instead, and off creates nothing and says nothing.
  if (input.reserve_on && !input.Field("ReservedPath").empty()) {
    Edit8->setText(Text(applied.ReservedPath));
    CreateRoot(Edit8->text(), "ОШИБКА! Невозможно создать резервный каталог: ");
  } else if (input.reserve_on) {
    ui_.dialogs.ShowNotice(
        "ВНИМАНИЕ! Вы включили резервный каталог, но не указали путь к нему. Поэтому в качестве "
        "резервного будет использоваться каталог программы: " +
        state.context.ProgramDir);
  }
  for (const SettingBinding& binding : bindings_) {
    // The applied folder settings can be spelled differently from the typed ones, so their fields
    // are shown again and match what is stored. Other fields keep their text.
    if (IsCopyFolderSetting(binding.key)) binding.show(Text(SettingText(applied, binding.key)));
  }
  // The one point where the settings change; the comparisons with the old values must all be done
  // by now.
  state.settings = applied;
  ResetPasswordField();
  return true;
}

void TSetupForm::BitBtn2Click() {
  // After a refusal the dialog stays open with the input as typed, so the user can correct it.
  if (SaveSettingsClick()) accept();
}

// Runs on a click and, through the reserve binding, whenever the path is shown from the settings.
// Switching the box off only blocks the field and its button; the text stays and is back in use
// when the box is switched on again.
void TSetupForm::CheckBoxReservClick() {
  const bool on = CheckBoxReserv->isChecked();
  Edit8->setEnabled(on);
  SpeedButton2->setEnabled(on);
}

// Edit7 is read-only and merely mirrors the slider; the setting is read from the slider.
void TSetupForm::TrackBar1Change(int position) { Edit7->setText(QString::number(position)); }

void TSetupForm::ButtonModernStoredTypesClick() {
  // Changes just the field, working from its present text, so entries typed but not yet applied
  // are taken into account. The list reaches the settings with the next apply, and cancelling
  // drops it.
  EditStoredTypes->setText(Text(WithModernStoredTypes(EditStoredTypes->text().toStdString())));
}

}  // namespace rezerv
