#pragma once
// TRestoreForm, "Восстановление копий": the copies of one task found on disk (in every copy
// folder of both roots, newest first), then the copies that the schedule records know on disks
// not connected now (greyed, "(нет на диске)" with the disk, neither restorable nor testable),
// then the damaged archives set aside (marked "(повреждена)", never chosen first; one whose
// archive holds a recovery record is offered "Восстановить архив", the archiver's repair, after
// which the repaired archive, once it passed its test, is the copy again under its own name).
// Above the list, which disk each root holds now. A date chooser that picks the newest copy not
// newer than a day. Below the list, two pages: the chosen copy's contents as a tree of folders and
// files with ticks
// ("Отмеченные в..." restores just the ticked ones), and a search across all copies of the task
// (not the damaged archives), each version of a matching file shown once with the copies that hold
// it, one version restored into a chosen folder or beside the original with the copy's date in its
// name. The whole copy is extracted into a folder chosen with the folder picker ("Восстановить
// в...") or tested ("Проверить").
//
// Finding the copies, reading their listings and searching happen off the window's thread, and
// so does the archiver's run: the window stays usable, shows a progress indicator, and
// "Прервать" ends the archiver. The listings read are kept for the window's life. The outcome
// of a run is shown and written to the log. A task whose stored password could not be read asks
// for it, and a run refused for a wrong password (a copy made under an earlier one) asks once
// more; the typed password is used for that run and kept nowhere.

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/row_grid.h"
#include "ui/ui_context.h"

namespace rezerv {

struct Forms;
class ContentTree;
class ContentModel;
class VersionModel;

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
  // The chosen copy's contents are shown, or why they could not be read.
  void ContentShown();
  // A search across the copies has ended and its versions are shown.
  void SearchEnded();
  // An archiver's run has ended and its outcome is shown and logged.
  void JobEnded();

 protected:
  // Neither Esc nor the window's frame closes it while the archiver runs.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Work;           // the copies found, the listings, the searches and the archiver's run
  struct Request;        // one run of the archiver, kept so that it can be run again
  struct ContentRead;    // a copy's contents as a worker read them
  struct VersionsFound;  // what a worker's search across the copies found

  void BuildPasswordForm();
  QWidget* BuildContentPage();
  QWidget* BuildSearchPage();
  void FindCopiesInBackground();
  void ShowCopies(unsigned search);
  // The position of the chosen copy among those found; -1 when none is chosen.
  int SelectedCopy() const;
  // The chosen copy changed: the date chooser follows it and its contents are read.
  void CopyGridSelectionChange();
  // A day chosen: the newest copy not newer than it is selected.
  void CopyDateEditChange();
  void ReadContentInBackground();
  void ShowContent(unsigned reading, ContentRead& read);
  // "Найти": the versions of the files whose names match the typed text, in all copies.
  void SearchButtonClick();
  void ShowVersions(unsigned search, VersionsFound& found);
  // The password for one run: the task's, or the one typed when the stored one cannot be
  // read; std::nullopt when the question was cancelled.
  std::optional<std::string> RunPassword();
  // Asks for the password with question; std::nullopt when cancelled.
  std::optional<std::string> AskPassword(const QString& question);
  // The folder chosen in the folder picker, with its trailing separator; std::nullopt when
  // cancelled.
  std::optional<std::string> PickDestination();
  // Starts the archiver for request; a failure to prepare the restore ends the run at once.
  void StartArchiver(std::unique_ptr<Request> request, const std::string& password);
  void ArchiverEnded();
  void UpdateButtons();
  void FormResize();

  void RestoreButtonClick();
  void RestoreCheckedButtonClick();
  // Asks for the folder and the password and restores copy number `copy` into it: the whole copy,
  // or with ticked its ticked entries alone.
  void RestoreCopy(int copy, const ContentTree* ticked);
  void TestButtonClick();
  // "Восстановить архив": the chosen damaged archive repaired from its recovery record.
  void RepairButtonClick();
  // Whether the chosen copy is a damaged archive whose listing says it has a recovery record.
  bool RepairOffered() const;
  // Asks for the password and tests copy number `copy`, or with repair repairs it.
  void RunOnCopy(int copy, bool repair);
  void AbortButtonClick();
  void VersionToButtonClick();
  void VersionBesideButtonClick();
  void RestoreVersion(bool beside_original);

  UiContext& ui_;
  Forms& forms_;
  std::string task_name_;
  std::string task_password_;
  std::unique_ptr<Work> work_;

  QLabel* TaskLabel = nullptr;
  QLabel* DiskLabel = nullptr;
  QDateEdit* CopyDateEdit = nullptr;
  RowGrid* CopyGrid = nullptr;
  QTabWidget* RestorePages = nullptr;
  QLabel* ContentLabel = nullptr;
  QTreeView* ContentView = nullptr;
  ContentModel* content_model_ = nullptr;
  QPushButton* RestoreCheckedButton = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QPushButton* SearchButton = nullptr;
  QLabel* SearchLabel = nullptr;
  QTreeView* VersionView = nullptr;
  VersionModel* version_model_ = nullptr;
  QPushButton* VersionToButton = nullptr;
  QPushButton* VersionBesideButton = nullptr;
  QLabel* StatusLabel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QCheckBox* ReplaceCheck = nullptr;
  QPlainTextEdit* OutcomeMemo = nullptr;
  QPushButton* RestoreButton = nullptr;
  QPushButton* TestButton = nullptr;
  QPushButton* RepairButton = nullptr;
  QPushButton* AbortButton = nullptr;
  QPushButton* CloseButton = nullptr;
  // The question for the password: its own small modal form.
  QDialog* PasswordForm = nullptr;
  QLabel* PasswordQuestion = nullptr;
  QLineEdit* PasswordEdit = nullptr;
};

}  // namespace rezerv
