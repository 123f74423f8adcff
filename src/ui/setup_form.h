#pragma once
// TSetupForm, the settings dialog: ProgramSettings on four pages ("Расположение копий",
// "Оповещение", "Сортировка", "Разное"), filled from the settings when it is opened and taken
// over by an apply. An apply is all or nothing: every field is checked first, and a refused
// field is named in a message and gets the focus. The dialog changes the settings in memory
// only (the configuration file is written at exit); it creates the main and the reserve root
// when they are missing. Shown modally; the page last shown stays.
//
// The page "Оповещение" also holds the mail server's security and login. The stored SMTP
// password is never shown: its field stays empty (a note says one is stored), the stored one is
// kept unless a new one is typed or it is cleared. "Проверить" sends a test message with the
// values in the fields, not the applied ones; the dialog is disabled but keeps painting while
// it waits (at most the mail limits: 30 s for the connection, 120 s for the message).

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_context.h"

namespace rezerv {

struct Forms;
struct SettingsInput;
struct SettingsRefusal;

// A widget of the dialog bound to a setting by its [Settings] key: show puts the setting's text
// (SettingText) into the widget, read gives the widget's value in the same form, and control
// gets the focus when the field is refused.
struct SettingBinding {
  std::string key;
  QWidget* control;
  std::function<void(const QString&)> show;
  std::function<QString()> read;
};

class TSetupForm : public QDialog {
  Q_OBJECT

 public:
  // The folder picker of forms is read only when a picker button is clicked, so forms may be
  // still under construction here.
  TSetupForm(UiContext& ui, Forms& forms);

  // The filling part of the main window's SettingsClick: every field and box from
  // ProgramSettings.
  void Fill();

 protected:
  // The dialog is not closed while a test message is under way.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildLocationPage();
  QWidget* BuildNotificationPage();
  QWidget* BuildSortingPage();
  QWidget* BuildMiscPage();

  // Binds a line edit, check box, slider or combo box to the setting of key; returns it.
  template <class Widget>
  Widget* Bind(std::string_view key, Widget* widget);
  SettingsInput ReadInput() const;
  QWidget& FieldControl(std::string_view key) const;
  // The refusal's message, and the focus on its field (on the field's page).
  void ShowRefusal(const SettingsRefusal& refusal);
  // The root as the run finds it: relative paths lie below ProgramDir.
  std::string OnDisk(const QString& root) const;
  // Creates a missing root of the apply; a failure is logged and shown.
  void CreateRoot(const QString& root, const std::string& failure);
  // The check on leaving Edit1 or Edit8.
  void RootFieldExit(QLineEdit* field);
  void FocusChanged(QWidget* old, QWidget* now);
  void PickFolder(QLineEdit* field);

  // The apply; false when a field was refused or the question was answered No (nothing
  // changed then).
  bool SaveSettingsClick();
  // "Далее": the apply, then closes the dialog unless the apply refused.
  void BitBtn2Click();
  // The reserve box: the reserve path and its picker button are usable while it is on.
  void CheckBoxReservClick();
  // The compression slider moved: Edit7 shows its position.
  void TrackBar1Change(int position);
  // "Современные форматы": the stored file types field gets the masks of today's compressed
  // formats that it lacks (WithModernStoredTypes), taken over by the next apply.
  void ButtonModernStoredTypesClick();

  // The mail server's login (setup_form_mail.cpp).
  // The password the fields hold: the one typed, else the stored one unless it was cleared.
  std::string PasswordInField() const;
  // An empty password field that says whether a password is stored; nothing typed is kept.
  void ShowStoredPassword();
  // The stored password as the field's state after a filling or an apply: kept, not cleared.
  void ResetPasswordField();
  // The password field's binding: filling resets it, reading gives PasswordInField.
  SettingBinding PasswordBinding();
  // Forgets the stored SMTP password with the next apply.
  void ButtonClearSMTPPasswordClick();
  // Chooses the certificates file of the mail server in a file dialog.
  void SpeedButtonSMTPCAFileClick();
  // "Проверить": sends a test message with the mail fields as they are typed.
  void ButtonCheckMailClick();

  UiContext& ui_;
  Forms& forms_;
  bool checking_exit_ = false;     // a leaving check is under way: no second one
  bool password_cleared_ = false;  // the stored SMTP password goes with the next apply
  bool checking_mail_ = false;     // a test message is under way
  // Every field of the pages, filled where the pages are built; Fill and ReadInput walk it.
  std::vector<SettingBinding> bindings_;

  QTabWidget* PageControl1 = nullptr;
  QWidget* location_page_ = nullptr;
  QWidget* notification_page_ = nullptr;
  QWidget* misc_page_ = nullptr;

  QLineEdit* Edit1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QCheckBox* CheckBoxReserv = nullptr;
  QLineEdit* Edit8 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit6 = nullptr;

  QLineEdit* EditSMTPServer = nullptr;
  QLineEdit* EditSMTPPort = nullptr;
  QComboBox* ComboBoxSMTPSecurity = nullptr;
  QLineEdit* EditSMTPUser = nullptr;
  QLineEdit* EditSMTPPassword = nullptr;
  QToolButton* ButtonClearSMTPPassword = nullptr;
  QLineEdit* EditSMTPCAFile = nullptr;
  QToolButton* SpeedButtonSMTPCAFile = nullptr;
  QFileDialog* OpenDialogSMTPCAFile = nullptr;
  QLineEdit* EditMailFrom = nullptr;
  QLineEdit* EditMailTo = nullptr;
  QLineEdit* EditMailPager = nullptr;
  QRadioButton* MailReportDetails0 = nullptr;
  QRadioButton* MailReportDetails1 = nullptr;
  QCheckBox* ShowFreeSpaceOnStartup = nullptr;
  QCheckBox* ShowArchErrorOnLog = nullptr;
  QPushButton* ButtonCheckMail = nullptr;

  QCheckBox* ActivateSort = nullptr;

  QLineEdit* MaskEdit1 = nullptr;
  QRadioButton* ReportType0 = nullptr;
  QRadioButton* ReportType1 = nullptr;
  QCheckBox* CheckBoxUseNTFS = nullptr;
  QCheckBox* CheckBoxShowMessage = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* EditQuota = nullptr;
  QLineEdit* EditStoredTypes = nullptr;
  QPushButton* ButtonModernStoredTypes = nullptr;

  QPushButton* SaveSettings = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
};

}  // namespace rezerv
