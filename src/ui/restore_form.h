#pragma once
// TRestoreForm, "Восстановление копий": the copies of one task found on disk (in every copy
// folder of both roots, newest first, then the damaged archives set aside, marked "(повреждена)"
// and never chosen first), extracted into a folder chosen with the folder picker
// ("Восстановить в...") or tested ("Проверить") by the archiver. Finding the copies and the
// archiver's run happen off the window's thread: the window stays usable, shows a progress
// indicator, and "Прервать" ends the archiver. The outcome is shown and written to the log.
// A task whose stored password could not be read asks for it; the typed password is used for
// that one run and kept nowhere.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

struct Forms;

class TRestoreForm : public QDialog {
  Q_OBJECT

 public:
  TRestoreForm(UiContext& ui, Forms& forms);
  ~TRestoreForm() override;

  // Opens the window modally for the task of that row of the task table: the list is emptied
  // and the copies are searched for while the window shows.
  void ShowTask(int row);

  // Whether the archiver runs now.
  bool Busy() const;

 signals:
  // The list of copies has been filled.
  void CopiesListed();
  // An archiver's run has ended and its outcome is shown and logged.
  void JobEnded();

 protected:
  // Neither Esc nor the window's frame closes it while the archiver runs.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Work;  // the copies found, the search under way and the archiver's run

  void BuildPasswordForm();
  void FindCopiesInBackground();
  void ShowCopies(unsigned search);
  // The position of the chosen copy among those found; -1 when none is chosen.
  int SelectedCopy() const;
  // The password for one run: the task's, or the one typed when the stored one cannot be
  // read; std::nullopt when the question was cancelled.
  std::optional<std::string> RunPassword();
  // Starts the archiver on copy number `copy` with args; an empty destination means a test.
  void StartArchiver(int copy, std::vector<std::string> args, const std::string& destination);
  void ArchiverEnded();
  void UpdateButtons();
  void FormResize();

  void RestoreButtonClick();
  void TestButtonClick();
  void AbortButtonClick();

  UiContext& ui_;
  Forms& forms_;
  std::string task_name_;
  std::string task_password_;
  std::unique_ptr<Work> work_;

  QLabel* TaskLabel = nullptr;
  RowGrid* CopyGrid = nullptr;
  QLabel* StatusLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QCheckBox* ReplaceCheck = nullptr;
  QPlainTextEdit* OutcomeMemo = nullptr;
  QPushButton* RestoreButton = nullptr;
  QPushButton* TestButton = nullptr;
  QPushButton* AbortButton = nullptr;
  QPushButton* CloseButton = nullptr;
  // The question for the password: its own small modal form.
  QDialog* PasswordForm = nullptr;
  QLineEdit* PasswordEdit = nullptr;
};

}  // namespace rezerv
