#pragma once
// TTaskForm, the task editor: the modal dialog in which a task record is created or changed,
// with its name, its source folders and left-out file types (the folder and file-type section),
// how its copies are made and kept (daily or on chosen weekdays, monthly, yearly, each with a
// keep count) and its archive password. It checks what it can on OK; the main window writes
// the record when the dialog closes accepted.
//
// The outcome travels in the caption: every cancelling path sets it to "Cancel" before the
// dialog closes. A folder scan runs on the window's thread and lets pending events be handled
// before each sub-folder; OK, Отмена or closing the window meanwhile is remembered and acted on
// when the scan ends.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/extension_table.h"
#include "core/task_input.h"
#include "ui/folder_tree.h"
#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

class TTaskForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTaskForm(UiContext& ui);

  // The opening of a new task (AddTaskClick before the dialog is shown): caption
  // "Добавление новой задачи", the defaults of a new record, the folder section emptied.
  void PrepareNew();
  // The opening of the task at row (EditTaskClick before the dialog is shown): caption
  // "Редактирование задачи", every control from the record, the folder section emptied; its
  // folders and file types are loaded once the dialog has appeared. Returns false, after an
  // error box, when the record cannot be shown (YearlyMounth not a month from 0 to 11); the
  // dialog is then not to be opened.
  bool PrepareEdit(int row);
  // Whether the dialog that ShowModal returned with result closed accepted.
  bool Accepted(int result) const;
  // Edit2's text as typed, for the log line.
  std::string NameAsTyped() const;
  // Writes every field of the record at row except TaskLastRun, from the accepted dialog.
  void WriteRecord(int row) const;

  // --- The folder and file-type section ------------------------------------------------------
  // Empties the folder list, the extension list and the extension table.
  void ResetFolderSection();
  // Scans the tree of a listed folder into the extension table, the section disabled and the
  // scan panel showing the sub-folder being entered.
  void ScanFolder(const std::string& folder);
  // Fills the folder list with folders (each once) and scans each folder.
  void LoadTaskFolders(const std::vector<std::string>& folders);
  // Marks the file types of an Exceptions value as left out.
  void ApplyStoredExceptions(const std::string& exceptions);
  void RebuildExtensionList();
  // The Exceptions value of the extension list.
  std::string ComposeExceptions() const;
  // The folders of the folder list, in order.
  const std::vector<std::string>& folders() const { return folders_; }
  const ExtensionTable& extension_table() const { return table_; }
  // Whether a load or a scan is under way.
  bool busy() const { return busy_ > 0; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class Pending { kNone, kOk, kCancel };
  class BusyScope;

  QWidget* BuildPeriodicity(QWidget* parent);
  QWidget* BuildWeekPanel(QWidget* parent);
  QWidget* BuildMonthPanel(QWidget* parent);
  QWidget* BuildYearPanel(QWidget* parent);
  QWidget* BuildPassword(QWidget* parent);
  QWidget* BuildFolderSection(QWidget* parent);
  QWidget* BuildNodePanel(QWidget* parent);
  QWidget* BuildExtPanel(QWidget* parent);
  QWidget* BuildScanPanel();

  // Sets every control of the record from input; the folder section is left alone.
  void Show(const TaskInput& input);
  // What the controls hold.
  TaskInput Input() const;

  // The name takes the focus; an edited task's folders are loaded once the dialog is shown.
  void FormShow();
  // The one-time load of an edited task's folders and file types.
  void LoadEditedTask();
  void ActOnPending();
  void FocusChanged(QWidget* old, QWidget* now);

  // "ОК": the checks of OK; closes accepted when none refused (after a load or scan ends).
  void BitBtn1Click();
  // "Отмена": caption "Cancel", then closes (after a load or scan ends).
  void BitBtn2Click();
  // The daily keep count left (or OK): "7" for an empty one; a short one asks to stop copies.
  void EditDailyExit(bool on_ok);
  // The weekly keep count left (or OK): "7" for an empty one; a short one asks to stop copies.
  void EditWeeklyExit(bool on_ok);
  bool AskKeepCountQuestion(const std::string& text);
  bool CheckOk();
  // Why a new password typed in the fields cannot be stored (no key for the stored passwords can
  // be had, the key's folder named); std::nullopt when it can, or when the fields hold no new
  // password.
  std::optional<std::string> NewPasswordProblem(const TaskInput& input);
  // "Ежедневно" chosen: every weekday ticked.
  void RadioButtonDailyClick();
  // "Еженедельно": periodic mode, the week panel open over the periodicity group.
  void SpeedButton3Click();
  // "Ежемесячно": monthly copies on, the month panel open.
  void SpeedButton4Click();
  // "Ежегодно": yearly copies on, the year panel open.
  void SpeedButton5Click();
  // The week panel's "ОК": daily mode again when every day is ticked; closes the panel.
  void BitBtn3Click();
  // The month panel's "ОК": closes the panel.
  void BitBtn4Click();
  // The year panel's "OK": closes the panel.
  void BitBtn5Click();

  // Adds the tree's folder to the folder list, after a question, and scans it.
  void AddDirClick();
  // Opens the network path panel.
  void AddNodeClick();
  // The network path panel's "OK": an existing typed folder, lower-cased, is added as AddDirClick.
  void BitBtn6Click();
  // The network path panel's "Отмена": closes the panel.
  void BitBtn7Click();
  // Removes the selected folder from the list, after a question, with its file types.
  void DelDirClick();
  // Opens the manual mask panel.
  void AddExtClick();
  // The mask panel's "OK": the typed file type is added, left out.
  void BitBtn8Click();
  // The mask panel's "Отмена": closes the panel.
  void BitBtn9Click();
  // A file type ticked or unticked: every row of that type follows.
  void ExtCheckListBoxClickCheck(QListWidgetItem* item);
  // Ticks every file type.
  void CheckAllExtClick();
  // Unticks every file type.
  void UnCheckAllExtClick();
  // A drive chosen in the list: the tree shows it.
  void DriveComboBox1Change();
  // AddDirClick from its question on, for a folder of the tree or a typed one.
  void AddFolder(const std::string& folder);
  void RefreshTaskDirs();
  void FillDrives();

  UiContext& ui_;
  std::vector<std::string> folders_;
  ExtensionTable table_;
  int edited_row_ = -1;  // the task being edited; -1 for a new one
  int busy_ = 0;
  Pending pending_ = Pending::kNone;
  bool accept_ = false;  // the accept flag of OK
  bool asking_ = false;  // a keep-count question is open
  struct EditedTask {
    std::vector<std::string> folders;
    std::string exceptions;
  };
  std::optional<EditedTask> load_;  // what the edited task's opening still has to load
  bool keep_sealed_password_ = false;

  QWidget* Panel2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButtonDaily = nullptr;
  QLineEdit* EditDaily = nullptr;
  QRadioButton* RadioButtonWeekly = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QLineEdit* EditWeekly = nullptr;
  QCheckBox* CheckBoxMonthly = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QLineEdit* EditMonthly = nullptr;
  QCheckBox* CheckBoxYearly = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QLineEdit* EditYearly = nullptr;
  QLineEdit* PasswordEdit1 = nullptr;
  QLineEdit* PasswordEdit2 = nullptr;
  QLabel* SealedPasswordNote = nullptr;
  QWidget* Panel5 = nullptr;
  std::array<QCheckBox*, 7> weekdays_{};  // CheckBoxMonday ... CheckBoxSunday
  QWidget* Panel6 = nullptr;
  QRadioButton* RadioButtonFirstWeek = nullptr;
  QRadioButton* RadioButtonLastWeek = nullptr;
  QWidget* Panel7 = nullptr;
  QComboBox* ComboBoxMonth = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

  FolderTree* DirectoryListBox1 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  RowGrid* TaskDirs = nullptr;
  QListWidget* ExtCheckListBox = nullptr;
  QWidget* ScanDirPanel = nullptr;
  QLabel* DirScanLabel = nullptr;
  QWidget* AddNewNodePanel = nullptr;
  QLineEdit* Edit3 = nullptr;
  QWidget* AddExtPanel = nullptr;
  QLineEdit* EditExt = nullptr;
};

// Marks the dialog busy while a load or a scan runs: for the outermost one the middle panel is
// disabled and the scan panel shown; at its end the focus goes back to the control that had it
// (disabling the panel moved it away, to "ОК", where Space would accept the dialog).
class TTaskForm::BusyScope {
 public:
  explicit BusyScope(TTaskForm& form);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TTaskForm& form_;
  QPointer<QWidget> focus_;
};

}  // namespace rezerv
