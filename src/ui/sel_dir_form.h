#pragma once
// TSelDir, the folder picker: a folder is chosen in a tree of the folders of one drive (on POSIX
// the drives are the mounted file systems), a new folder can be created below the selected one,
// and the selected folder removed when it is empty. Shown modally; the caller reads Result().
// The one instance is reused and keeps the folder it showed last.

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "ui/ui_context.h"

namespace rezerv {

class TSelDir : public QDialog {
  Q_OBJECT

 public:
  explicit TSelDir(UiContext& ui);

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
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* BuildCreateDirPanel();
  // The drive list anew from the system; the chosen drive stays chosen while it is mounted.
  void FillDrives();
  // The drive whose tree shows a folder: the longest drive that holds it, else its root.
  std::string TopOf(const std::string& folder) const;
  // Rebuilds the tree: the levels from the drive down to the selected folder, each with its
  // subfolders; the selected folder is the current item.
  void Refresh();
  // Lists the subfolders of an item once (when it is first expanded).
  void LoadChildren(QTreeWidgetItem* item);
  void SetPanelOpen(bool open);

  void DriveComboBox1Change();
  void SpeedButton1Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void SpeedButton2Click();
  void BitBtn2Click();

  UiContext& ui_;
  std::string directory_;
  std::string result_ = "!Cancel";
  std::vector<std::string> drives_;  // in the picker's folder form

  QTreeWidget* DirectoryListBox1 = nullptr;
  QComboBox* DriveComboBox1 = nullptr;
  QWidget* button_strip_ = nullptr;
  QWidget* drive_strip_ = nullptr;
  QWidget* bottom_strip_ = nullptr;
  QFrame* CreateDirPanel = nullptr;
  QLineEdit* NewDirEdit = nullptr;
};

}  // namespace rezerv
