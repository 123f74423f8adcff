// The folder picker: the drive list and the tree, the result texts, creating a folder below the
// selected one, removing an empty folder, and the working directory left alone.

#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "support/ui/ui_test_fixture.h"
#include "ui/qt_text.h"

namespace rezerv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The working directory of the test process itself, compared before and after the removals;
// system.CurrentDirectory() is checked separately.
std::string ProcessDirectory() { return std::filesystem::current_path().string(); }

// Starts each test with the empty folders Reports and Archive below data, and with mnt/usb as a
// second drive holding photos. The tests reach the controls by object name, so renaming a control
// in the form breaks them.
class SelDirTest : public UiTest {
 protected:
  SelDirTest() {
    MakeDirs(dir / "data/Reports");
    MakeDirs(dir / "data/Archive");
    MakeDirs(dir / "mnt/usb/photos");
    // The second drive is given with a trailing separator: the drive list shows it that way, while
    // the selected folder loses it.
    system.drives = {"/", dir / "mnt/usb/"};
    data_ = dir / "data";
  }

  TSelDir& Picker() { return forms.sel_dir; }
  // Shows the picker at a start folder and acts inside it; returns its result text.
  std::string Show(const std::string& start, const std::function<void()>& act) {
    // Set before the showing, because showEvent keeps a folder that is already there. An empty
    // start leaves the picker where it was last.
    if (!start.empty()) Picker().SetDirectory(start);
    modal.SetActionFor("TSelDir", [act](QDialog&) { act(); });
    modal.ShowModal(Picker());
    return Picker().Result();
  }
  template <class T = QWidget>
  T& Part(const char* name) {
    return UiTest::Control<T>(Picker(), name);
  }
  void Click(const char* name) { QTest::mouseClick(&Part<QAbstractButton>(name), Qt::LeftButton); }
  void CreateFolder(const std::string& typed) {
    Click("SpeedButton1");
    Part<QLineEdit>("NewDirEdit").setText(Text(typed));
    Click("BitBtn3");
  }
  QTreeWidget& Tree() { return Part<QTreeWidget>("DirectoryListBox1"); }
  // Names the items directly below the current one, in tree order. Without a current item the list
  // is empty, so a lost selection shows up as a mismatch and not as a crash.
  std::vector<std::string> ChildrenOfCurrent() {
    std::vector<std::string> names;
    const QTreeWidgetItem* current = Tree().currentItem();
    for (int i = 0; current && i < current->childCount(); ++i) {
      names.push_back(current->child(i)->text(0).toStdString());
    }
    return names;
  }

  std::string data_;
};

// The later showings cover the two ends of the separator rule: the root must not become "//", and
// a start folder that already ends in a separator must not end in two.
TEST_F(SelDirTest, OkGivesTheFolderWithOneSeparator) {
  EXPECT_EQ(Show(data_,
                 [&] {
                   EXPECT_EQ(Tree().currentItem()->text(0).toStdString(), "data");
                   EXPECT_THAT(ChildrenOfCurrent(), ElementsAre("Archive", "Reports"));
                   Click("BitBtn2");
                 }),
            data_ + "/");
  EXPECT_EQ(forms.sel_dir.result(), QDialog::Accepted);
  EXPECT_EQ(Show("/", [&] { Click("BitBtn2"); }), "/");
  EXPECT_EQ(Show(data_ + "/Reports/", [&] { Click("BitBtn2"); }), data_ + "/Reports/");
}

TEST_F(SelDirTest, AHeadingSetForOneShowingLastsUntilTheDialogCloses) {
  // Recognizes the heading by its bold font. isVisibleTo leaves out labels inside hidden parts,
  // such as the closed create panel.
  const auto bold_texts = [&] {
    std::vector<std::string> texts;
    for (const QLabel* label : Picker().findChildren<QLabel*>()) {
      if (label->font().bold() && label->isVisibleTo(&Picker())) {
        texts.push_back(label->text().toStdString());
      }
    }
    return texts;
  };
  const std::vector<std::string> backup = {"Выберите каталог для резервного копирования"};
  std::vector<std::string> shown;
  // The first showing is cancelled and the second sets no heading, so the return to the backup
  // heading is shown not to depend on OK.
  Picker().SetHeading(QStringLiteral("Выберите каталог для восстановления копии"));
  Show(data_, [&] {
    shown = bold_texts();
    Click("BitBtn1");
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"Выберите каталог для восстановления копии"}));
  Show(data_, [&] {
    shown = bold_texts();
    Click("BitBtn2");
  });
  EXPECT_EQ(shown, backup);
}

TEST_F(SelDirTest, ClickingAFolderInTheTreeSelectsIt) {
  EXPECT_EQ(Show(data_,
                 [&] {
                   // The children are sorted by name, so index 1 is Reports, after Archive.
                   QTreeWidgetItem* reports = Tree().currentItem()->child(1);
                   // visualItemRect is meaningful only for an item in view and counts in viewport
                   // coordinates, hence the scrolling first and the click on the viewport.
                   Tree().scrollToItem(reports);
                   QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {},
                                     Tree().visualItemRect(reports).center());
                   EXPECT_EQ(Picker().Directory(), data_ + "/Reports");
                   Click("BitBtn2");
                 }),
            data_ + "/Reports/");
}

TEST_F(SelDirTest, DriveListShowsTheMountedDrivesAndMovesTheTree) {
  const std::string usb = dir / "mnt/usb";
  EXPECT_EQ(Show(data_,
                 [&] {
                   QComboBox& drives = Part<QComboBox>("DriveComboBox1");
                   // A failed ASSERT leaves only this lambda; Show still finishes and the checks
                   // after it run.
                   ASSERT_EQ(drives.count(), 2);
                   EXPECT_EQ(drives.itemText(0).toStdString(), "/");
                   EXPECT_EQ(drives.itemText(1).toStdString(), usb + "/");
                   EXPECT_EQ(drives.currentIndex(), 0);
                   // A change from code emits the same signal as a choice by the user, so the tree
                   // has moved by the next line.
                   drives.setCurrentIndex(1);
                   EXPECT_EQ(Picker().Directory(), usb);
                   // The top item carries the full path of the drive, the items below it just
                   // their own names.
                   EXPECT_EQ(Tree().topLevelItem(0)->text(0).toStdString(), usb);
                   EXPECT_THAT(ChildrenOfCurrent(), ElementsAre("photos"));
                   Click("BitBtn2");
                 }),
            usb + "/");
  // A start folder on another drive moves the tree, not the drive list.
  Show(data_, [&] {
    // Index 1 is left from the showing above, although data lies on the first drive.
    EXPECT_EQ(Part<QComboBox>("DriveComboBox1").currentIndex(), 1);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0).toStdString(), "/");
    Click("BitBtn2");
  });
}

TEST_F(SelDirTest, CancelAndTheFrameGiveCancel) {
  EXPECT_EQ(Show(data_, [&] { Click("BitBtn1"); }), "!Cancel");
  // The accepted showing stands in the middle on purpose: it leaves a folder in the result, which
  // the showings after it must replace with "!Cancel".
  EXPECT_EQ(Show(data_, [&] { Click("BitBtn2"); }), data_ + "/");
  EXPECT_EQ(Show(data_, [&] { Picker().close(); }), "!Cancel");
  // An action that does nothing leaves the dialog open; the runner then hides it, which counts as
  // rejected.
  EXPECT_EQ(Show(data_, [] {}), "!Cancel");
  EXPECT_EQ(forms.sel_dir.result(), QDialog::Rejected);
}

TEST_F(SelDirTest, NewFolderIsCreatedBelowTheSelectedOneAndSelected) {
  // Each pair is the typed text and the folder expected. A full path may lead more than one level
  // down, as Reports/2024 does, provided its parent exists.
  const std::pair<std::string, std::string> cases[] = {
      {"New", data_ + "/New"},
      {data_ + "/Full", data_ + "/Full"},
      {data_ + "/Reports/2024/", data_ + "/Reports/2024"},
      {"Reports", data_ + "/Reports"},  // an existing folder is selected
  };
  for (const auto& [typed, folder] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Show(data_,
                   [&] {
                     CreateFolder(typed);
                     EXPECT_EQ(Picker().Directory(), folder);
                     // The user role holds an item's full path, which tells apart folders of the
                     // same name.
                     EXPECT_EQ(Tree().currentItem()->data(0, Qt::UserRole).toString().toStdString(),
                               folder);
                     Click("BitBtn2");
                   }),
              folder + "/");
    EXPECT_TRUE(system.DirectoryExists(folder));
  }
  // Success is silent, and so is selecting a folder that already exists.
  EXPECT_THAT(DialogCalls(), IsEmpty());
}

TEST_F(SelDirTest, TextNamingNoFolderBelowTheSelectedOneCreatesNothing) {
  // Each pair is the typed text and the path in the notice. Refused text is appended to the
  // selected folder even when it is a full path, as with other. The last case passes the check of
  // the text and fails only when the folder is created, so its path appears unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"../x", data_ + "/../x"},
      {"a/b", data_ + "/a/b"},
      {dir / "other", data_ + "/" + dir / "other"},
      {"", data_ + "/"},
      {data_ + "/missing/deeper", data_ + "/missing/deeper"},  // the parent must exist
  };
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(typed);
    // Drops the calls recorded for the previous case, so that exactly one notice is expected each
    // time.
    TestDialogs().Reset();
    Show(data_, [&] {
      CreateFolder(typed);
      EXPECT_EQ(Picker().Directory(), data_);
      EXPECT_TRUE(Tree().isEnabled());  // the dialog is usable again
      EXPECT_FALSE(Part("CreateDirPanel").isVisible());
    });
    EXPECT_THAT(DialogCalls(),
                ElementsAre(Call{Kind::kNotice, "", "Не могу создать директорию: " + shown}));
  }
  EXPECT_FALSE(system.DirectoryExists(dir / "x"));
  EXPECT_FALSE(system.DirectoryExists(data_ + "/a"));
  EXPECT_FALSE(system.DirectoryExists(dir / "other"));
  EXPECT_FALSE(system.DirectoryExists(data_ + "/missing"));
}

TEST_F(SelDirTest, CreatePanelIsTheOnlyPartInUseUntilClosed) {
  Show(data_, [&] {
    Click("SpeedButton1");
    EXPECT_TRUE(Part("CreateDirPanel").isVisible());
    for (const char* name : {"DirectoryListBox1", "DriveComboBox1", "SpeedButton1", "SpeedButton2",
                             "BitBtn1", "BitBtn2"}) {
      EXPECT_FALSE(Part(name).isEnabled()) << name;
    }
    // Cancelled text must neither create a folder nor reappear when the panel is opened again.
    Part<QLineEdit>("NewDirEdit").setText(QStringLiteral("Unused"));
    Click("BitBtn4");
    EXPECT_FALSE(Part("CreateDirPanel").isVisible());
    for (const char* name : {"DirectoryListBox1", "DriveComboBox1", "SpeedButton1", "BitBtn2"}) {
      EXPECT_TRUE(Part(name).isEnabled()) << name;
    }
    Click("SpeedButton1");
    EXPECT_TRUE(Part<QLineEdit>("NewDirEdit").text().isEmpty());
    Click("BitBtn4");
  });
  EXPECT_FALSE(system.DirectoryExists(data_ + "/Unused"));
}

TEST_F(SelDirTest, RemovingAFolderOnlyWhenEmptyAndTheTreeGoesToItsParent) {
  // The file makes the first removal fail; Archive stays empty, so the second one succeeds.
  WriteFile(data_ + "/Reports/march.txt", "x");
  const std::string process_directory = ProcessDirectory();
  // One answer for each of the two questions.
  TestDialogs().Answer(true);
  TestDialogs().Answer(true);
  Show(data_ + "/Reports", [&] {
    Click("SpeedButton2");
    EXPECT_EQ(Picker().Directory(), data_);
    // Selects Archive anew, because the failed removal has already moved the tree to data.
    Picker().SetDirectory(data_ + "/Archive");
    Click("SpeedButton2");
    EXPECT_EQ(Picker().Directory(), data_);
    EXPECT_THAT(ChildrenOfCurrent(), ElementsAre("Reports"));
  });
  EXPECT_THAT(
      DialogCalls(),
      ElementsAre(Call{Kind::kQuestion, "Подтверждение",
                       "Вы уверены, что хотите удалить каталог " + data_ + "/Reports?"},
                  Call{Kind::kNotice, "",
                       "Немогу удалить директорию " + data_ + "/Reports/ Возможно она НЕ пуста!"},
                  Call{Kind::kQuestion, "Подтверждение",
                       "Вы уверены, что хотите удалить каталог " + data_ + "/Archive?"},
                  Call{Kind::kNotice, "", "Директория " + data_ + "/Archive/ успешно удалена!"}));
  EXPECT_EQ(ReadFile(data_ + "/Reports/march.txt"), "x");
  EXPECT_FALSE(system.DirectoryExists(data_ + "/Archive"));
  EXPECT_EQ(system.CurrentDirectory(), "/");  // never made the working directory
  EXPECT_EQ(ProcessDirectory(), process_directory);
}

TEST_F(SelDirTest, RemovingAnsweredNoKeepsTheFolder) {
  Show(data_ + "/Archive", [&] {
    Click("SpeedButton2");
    EXPECT_EQ(Picker().Directory(), data_ + "/Archive");
  });
  // The one call is the question: no answer was prepared, which counts as "no", and no notice
  // follows.
  EXPECT_EQ(DialogCalls().size(), 1u);
  EXPECT_TRUE(system.DirectoryExists(data_ + "/Archive"));
}

}  // namespace
}  // namespace rezerv::testing
