#pragma once
// TSelDir, the folder picker: a folder is chosen in a tree of the folders of one drive (on POSIX
// the drives are the mounted file systems), a new folder can be created below the selected one,
// and the selected folder removed when it is empty. Shown modally; the caller reads Result().
// The one instance is reused and keeps the folder it showed last.

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <string>

#include "ui/folder_tree.h"
#include "ui/header_strip.h"
#include "ui/ui_context.h"

namespace rezerv {

class TSelDir : public QDialog {
  Q_OBJECT

 public:
  explicit TSelDir(UiContext& ui);

  // The bold heading for the next showing, e.g. when the folder is where a copy is restored to;
  // once the dialog closes the heading is the one for the backup folders again.
  void SetHeading(const QString& heading);
  // Moves the tree to a folder (an absolute path; a trailing separator is allowed). The drive
  // list keeps its choice.
  void SetDirectory(const std::string& folder);
  // The selected folder: an absolute path without trailing separator, except for a root ("/").
  const std::string& Directory() const { return directory_; }
  // After the dialog is closed: the selected folder followed by one separator after "OK" (the
  // root stays "/"), "!Cancel" after any other way of closing.
  const std::string& Result() const { return result_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildCreateDirPanel();
  // Rebuilds the tree at the selected folder (the folders may have changed).
  void Refresh();
  void SetPanelOpen(bool open);

  // A drive chosen in the list: the tree shows it.
  void DriveComboBox1Change();
  // Opens the create-folder panel; only the panel can be used while it is open.
  void SpeedButton1Click();
  // The panel's "OK": creates the typed folder below the selected one and selects it.
  void BitBtn3Click();
  // The panel's "Отмена": closes the panel.
  void BitBtn4Click();
  // Removes the selected folder, when it is empty, after a question; the tree goes to its parent.
  void SpeedButton2Click();
  // "OK": the result is the selected folder with one separator; closes.
  void BitBtn2Click();

  UiContext& ui_;
  HeaderStrip* header_ = nullptr;
  std::string directory_;
  std::string result_ = "!Cancel";

  FolderTree* DirectoryListBox1 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  QWidget* button_strip_ = nullptr;
  QWidget* drive_strip_ = nullptr;
  QWidget* bottom_strip_ = nullptr;
  QFrame* CreateDirPanel = nullptr;
  QLineEdit* NewDirEdit = nullptr;
};

}  // namespace rezerv
