// rezerv_screenshots <folder>: draws every window with sample data offscreen, at its design
// size, and writes main_form.png, log_view_form.png, move_task_form.png, about_form.png, the
// task editor's task_form_*.png, the four pages of the settings dialog
// (setup_form_location.png, setup_form_notification.png, setup_form_sorting.png,
// setup_form_misc.png), the folder picker (sel_dir_form.png) and the restore window with its
// list and the tree of a copy, with a search across the copies, during an extraction and with
// the outcome (restore_form.png, restore_form_search.png, restore_form_running.png,
// restore_form_outcome.png) and the main window with the progress panel of a run by hand
// (main_form_run.png) into the folder. Message boxes are answered by a script and never
// shown. The restore window runs the real archiver on Linux where it is installed (else, and on
// Windows, the stand-in) on copies made in the sample tree. The
// folder trees of the editor and the picker show a small sample tree made in a temporary folder,
// the one drive the windows see, and the editor scans it. Every path the windows show has the
// platform's form: on Windows drive letters and "\" between names.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/disk_identity.h"
#include "core/program_state.h"
#include "core/source_folders.h"
#include "hold.h"
#include "platform/child_locale.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "support/task_builder.h"
#include "support/ui/scripted_dialogs.h"
#include "support/ui/scripted_modal_runner.h"
#include "ui/application.h"
#include "ui/forms.h"

namespace {

using rezerv::ProgramState;

// The real system, but the windows' only drive and working directory is kSampleRoot, which
// stands for the sample tree in a temporary folder: the pictures never show the folders of the
// machine that draws them, and they are the same on every run. On Windows it is a drive of its
// own, one that wine does not have (its drives are C: and Z:), so that no real path is taken
// for a sample one.
#ifdef _WIN32
constexpr char kSampleRoot[] = "D:";
constexpr char kSampleDrive[] = "D:\\";
#else
constexpr char kSampleRoot[] = "/home/office";
constexpr char kSampleDrive[] = "/home/office";
#endif
constexpr int kWaitMs = 60000;  // for a listing or a search of the sample copies

// The platform's form of a sample path written with "/".
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', rezerv::platform::kPathSeparator);
  return path;
}

// A path below kSampleRoot, given relative with "/", as the windows show it.
std::string Shown(const std::string& relative) { return kSampleRoot + Native(relative); }

class SampleSystem final : public rezerv::platform::SystemWrapper {
 public:
  using Status = rezerv::platform::Status;
  SampleSystem(rezerv::platform::System& target, std::string folder)
      : SystemWrapper(target), folder_(std::move(folder)) {}

  // The clock stands still on a Saturday morning after the last run of the sample log: every
  // drawing shows the same dates and times (the run's log and archive, the restore window's day).
  rezerv::platform::DateTime Now() override { return {2024, 3, 9, 10, 15, 0}; }
  std::vector<std::string> MountedDrives() override { return {kSampleDrive}; }
  std::string CurrentDirectory() override { return Shown("/"); }
  // Only the sample tree is entered for real (a restore goes back there after its archiver
  // started in its staging folder); any other folder is taken as entered.
  Status SetCurrentDirectory(const std::string& p) override {
    return Real(p) == p ? Status::OK() : SystemWrapper::SetCurrentDirectory(Real(p));
  }
  bool FileExists(const std::string& p) override { return SystemWrapper::FileExists(Real(p)); }
  bool DirectoryExists(const std::string& p) override {
    return SystemWrapper::DirectoryExists(Real(p));
  }
  Status CreateDirectory(const std::string& p) override {
    return SystemWrapper::CreateDirectory(Real(p));
  }
  Status RemoveDirectory(const std::string& p) override {
    return SystemWrapper::RemoveDirectory(Real(p));
  }
  std::vector<rezerv::platform::DirEntry> ListDirectory(const std::string& p) override {
    return SystemWrapper::ListDirectory(Real(p));
  }
  std::optional<rezerv::platform::FolderId> FolderIdentity(const std::string& p) override {
    return SystemWrapper::FolderIdentity(Real(p));
  }
  std::optional<uint64_t> FileSize(const std::string& p) override {
    return SystemWrapper::FileSize(Real(p));
  }
  std::optional<std::string> ReadFile(const std::string& p) override {
    return SystemWrapper::ReadFile(Real(p));
  }
  Status DeleteFile(const std::string& p) override { return SystemWrapper::DeleteFile(Real(p)); }
  Status CreatePrivateDirectory(const std::string& p) override {
    return SystemWrapper::CreatePrivateDirectory(Real(p));
  }
  Status RenameFile(const std::string& from, const std::string& to) override {
    return SystemWrapper::RenameFile(Real(from), Real(to));
  }
  std::optional<rezerv::platform::FileVersion> FileVersionOf(const std::string& p) override {
    return SystemWrapper::FileVersionOf(Real(p));
  }
  void WriteFile(const std::string& p, std::string_view bytes, unsigned mode) override {
    SystemWrapper::WriteFile(Real(p), bytes, mode);
  }
  void WriteFileAtomic(const std::string& p, std::string_view bytes, unsigned mode) override {
    SystemWrapper::WriteFileAtomic(Real(p), bytes, mode);
  }
  // The restore's walk below its destination folder, on the real folders.
  using PathBeneath = rezerv::platform::PathBeneath;
  std::optional<rezerv::platform::EntryStatus> StatusBeneath(const PathBeneath& p) override {
    return SystemWrapper::StatusBeneath(Real(p));
  }
  std::vector<rezerv::platform::DirEntry> ListBeneath(const PathBeneath& p) override {
    return SystemWrapper::ListBeneath(Real(p));
  }
  rezerv::platform::FolderMade CreateFolderBeneath(const PathBeneath& p, unsigned mode) override {
    return SystemWrapper::CreateFolderBeneath(Real(p), mode);
  }
  Status MoveBeneath(const PathBeneath& from, const PathBeneath& to, bool replace) override {
    return SystemWrapper::MoveBeneath(Real(from), Real(to), replace);
  }
  Status SetOwnerBeneath(const PathBeneath& p, uint32_t user, uint32_t group) override {
    return SystemWrapper::SetOwnerBeneath(Real(p), user, group);
  }
  Status SetModeBeneath(const PathBeneath& p, unsigned mode) override {
    return SystemWrapper::SetModeBeneath(Real(p), mode);
  }
  Status RemoveTreeBeneath(const PathBeneath& p) override {
    return SystemWrapper::RemoveTreeBeneath(Real(p));
  }
  // The archiver of a restore works in its staging folder; the windows never see that.
  Status SetCurrentDirectoryBeneath(const PathBeneath& p) override {
    return SystemWrapper::SetCurrentDirectoryBeneath(Real(p));
  }
  // The archiver is given the real paths: its arguments are paths, or switches that end in one.
  std::unique_ptr<rezerv::platform::ChildProcess> StartProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<rezerv::platform::EnvironmentVariable>& environment,
      const std::string& output_file) override {
    return SystemWrapper::StartProcess(Real(program), RealArguments(args), environment,
                                       Real(output_file));
  }
  std::unique_ptr<rezerv::platform::ChildProcess> StartProcessWithInput(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<rezerv::platform::EnvironmentVariable>& environment,
      const std::string& output_file, const std::string& standard_input) override {
    return SystemWrapper::StartProcessWithInput(Real(program), RealArguments(args), environment,
                                                Real(output_file), standard_input);
  }

 private:
  // The path with "/" between its names: on Windows the program writes kSampleRoot's names with
  // "\" once it has put a path in its normal form.
  static std::string Slashed(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
  }

  // A path below kSampleRoot as the real system names it; any other path unchanged.
  std::string Real(const std::string& path) const {
    const std::string_view root = kSampleRoot;
    const std::string slashed = Slashed(path);
    if (slashed.starts_with(root) &&
        (slashed.size() == root.size() || slashed[root.size()] == '/')) {
      return folder_ + path.substr(root.size());
    }
    return path;
  }

  // The archiver's arguments with the paths below kSampleRoot made real.
  std::vector<std::string> RealArguments(const std::vector<std::string>& args) const {
    std::vector<std::string> real;
    for (const std::string& arg : args) {
      const size_t at = Slashed(arg).find(kSampleRoot);
      real.push_back(at == std::string::npos ? arg : arg.substr(0, at) + Real(arg.substr(at)));
    }
    return real;
  }

  PathBeneath Real(const PathBeneath& place) const {
    return {Real(place.folder), place.folder_id, place.relative};
  }

  std::string folder_;
};

rezerv::testing::TaskBuilder Task(const std::string& name, const std::string& directory,
                                  const std::string& days, const std::string& on_off,
                                  const std::string& last_run) {
  rezerv::testing::TaskBuilder task(name);
  task.EditorDefaults()
      .Directory(directory)
      .Exceptions("tmp; bak; ")
      .Days(days)
      .OnOff(on_off)
      .LastRun(last_run);
  return task;
}

// The sample's paths outside the sample tree, in the platform's form: the copies' disks, the
// mail server's certificate and the folders of the other tasks.
struct SamplePaths {
  std::string backup;
  std::string reserve;
  std::string backup_drive;  // as the log names the disk of the copies
  std::string ca_file;
  std::string accounts;
  std::string mail;
};

SamplePaths OtherPaths() {
#ifdef _WIN32
  return {"E:\\Копии\\",           "F:\\Резерв\\", "E:\\", "C:\\ProgramData\\office\\office-ca.pem",
          "D:\\Бухгалтерия\\База", "C:\\Почта"};
#else
  return {"/srv/backup/",           "/mnt/reserve/", "/",
          "/etc/ssl/office-ca.pem", "/srv/buh/base", "/var/mail"};
#endif
}

void FillSample(ProgramState& state) {
  const SamplePaths paths = OtherPaths();
  rezerv::ProgramSettings& settings = state.settings;
  settings.BackupPath = paths.backup;
  settings.ReservedPath = paths.reserve;
  settings.ActivateSort = true;
  settings.SMTPServer = "mail.office.local";
  settings.SMTPPort = 587;
  settings.SMTPSecurity = 1;
  settings.SMTPUser = "backup@office.local";
  settings.SMTPPassword = "sample";  // shown only as the note that a password is stored
  settings.SMTPCAFile = paths.ca_file;
  settings.MailFrom = "backup@office.local";
  settings.MailTo = "admin@office.local;it@office.local";
  settings.MailPager = "pager@office.local";
  settings.MailReportDetails = 1;
  settings.LogFileRowCount = 5000;
  settings.RecoveryPercent = 3;

  Task("Документы", rezerv::ComposeDirectory({Shown("/Документы"), Shown("/Договоры")}), "1111111",
       "1", "04.03.2024")
      .AddTo(state.TaskGrid);
  Task("Бухгалтерия", rezerv::ComposeDirectory({paths.accounts}), "1111100", "1", "01.03.2024")
      .AddTo(state.TaskGrid);
  Task("Почта", rezerv::ComposeDirectory({paths.mail}), "0000010", "0", "").AddTo(state.TaskGrid);

  state.RenameGrid.Add({"1", "3", "20240304_Документы.rar", "20240311"});
  state.RenameGrid.Add({"2", "4", "20240226_Бухгалтерия.rar", "20240401"});
  state.RenameGrid.Add({"1", "0", "20240301_Документы.rar", "20240401"});
  state.RenameGrid.Add({"4", "5", "20240101_Документы.rar", "20250101"});
  state.RenameGrid.Add({"3", "0", "20240205_Документы.rar", "20240527"});

  state.log.MemoLog = {
      "2024-03-04 09:00:00     --- Начало работы программы",
      "2024-03-04 09:00:00     На диске " + paths.backup_drive +
          " свободно: 52613349376 байт (50175 Мбайт)",
      "2024-03-04 09:00:01     Начинаем проверка внутренней структуры каталога " + Native("./"),
      "2024-03-04 09:00:01     Проверка структуры каталога завершена.",
      "2024-03-04 09:00:01     Запуск резервного копирования в каталог: " +
          Native("./Daily/Документы/"),
      "2024-03-04 09:02:47     Задача: Документы выполнена успешно!",
      "2024-03-04 09:02:47     Запуск резервного копирования в каталог: " +
          Native("./Periodicaly/Бухгалтерия/"),
      "2024-03-04 09:03:12     ОШИБКА! При выполнении задачи: Бухгалтерия архиватор сообщил об "
      "ошибке",
      "2024-03-04 09:03:12     ВНИМАНИЕ! На основном диске резервного копирования свободно "
      "1900Мбайт. Это меньше установленного лимита (2048Мбайт).",
      "2024-03-04 09:03:13     Завершение работы программы ---",
      "2024-03-04 09:03:13      ",
  };
}

// A small tree of office files below folder; returns its two source folders as the windows see
// them, below kSampleRoot.
std::vector<std::string> MakeSampleTree(const QString& folder) {
  const char* files[] = {
      "Документы/Договор 2024.docx", "Документы/Счёт.pdf", "Документы/Смета.xlsx",
      "Документы/Архив/Старый договор.doc", "Документы/Архив/Копия.bak",
      "Документы/Сканы/Паспорт.jpg", "Документы/Сканы/Акт.tif", "Документы/Черновики/заметки.txt",
      "Документы/Черновики/~временный.tmp", "Почта/Входящие.mbox", "Почта/Отправленные.mbox",
      "Почта/Вложения/план.pptx", "Почта/Вложения/фото.JPG", "Почта/Вложения/архив.zip",
#ifndef _WIN32
      // A hidden folder: the sample tree is a home folder on Linux, a drive on Windows.
      ".thunderbird/office.default/prefs.js"
#endif
  };
  for (const char* file : files) {
    const QString path = folder + "/" + QString::fromUtf8(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write("x");
  }
  return {Shown("/Документы"), Shown("/Почта")};
}

// Lays the fixed label of the Monday disk into the copies' folder of the sample tree (made here,
// after the pictures of the folder trees), so that the restore window and the run by hand find
// the same disk on every drawing.
bool LayDiskIdentity(const QString& folder) {
  constexpr uint64_t kMondayDisk = 0x5b1e0c3a9d274f61;
  const QString copies = folder + QStringLiteral("/Копии/");
  QFile identity(copies + QString::fromUtf8(rezerv::kDiskIdentityFileName.data(),
                                            rezerv::kDiskIdentityFileName.size()));
  const std::string text = rezerv::DiskIdentityText({kMondayDisk, "Понедельник"});
  if (QDir().mkpath(copies) && identity.open(QIODevice::WriteOnly) &&
      identity.write(text.data(), static_cast<qint64>(text.size())) ==
          static_cast<qint64>(text.size()) &&
      identity.flush()) {
    return true;
  }
  std::fprintf(stderr, "rezerv_screenshots: cannot write %s\n",
               identity.fileName().toUtf8().constData());
  return false;
}

bool Save(QWidget& window, const QDir& folder, const char* name) {
  const QString path = folder.filePath(QString::fromUtf8(name));
  if (window.grab().save(path, "PNG")) return true;
  std::fprintf(stderr, "rezerv_screenshots: cannot write %s\n", path.toUtf8().constData());
  return false;
}

template <class T = QWidget>
T& Find(QWidget& form, const char* name) {
  return *form.findChild<T*>(QString::fromUtf8(name));
}

// The editor: a new task, an edited one with its folders scanned, the scan itself and each
// sub-panel.
bool SaveTaskEditor(ProgramState& state, rezerv::Forms& forms, rezerv::ScriptedModalRunner& modal,
                    const QDir& folder, const std::vector<std::string>& roots) {
  Task("Офис", rezerv::ComposeDirectory(roots), "1111100", "1", "")
      .Exceptions("bak; tmp; ")
      .AddTo(state.TaskGrid);
  forms.main.RefreshTaskList();
  QWidget& main = forms.main;
  bool saved = true;

  modal.SetAction([&](QDialog& form) {
    QApplication::processEvents();
    saved &= Save(form, folder, "task_form_new.png");
  });
  Find<QPushButton>(main, "AddTask").click();

  const auto grab_panel = [&](const char* button, const char* name) {
    Find<QToolButton>(forms.task, button).click();
    QApplication::processEvents();
    saved &= Save(forms.task, folder, name);
  };
  modal.SetAction([&](QDialog& form) {
    // The load scans the folders after the dialog has appeared; the picture is taken while the
    // scan handles the pending events before the first sub-folder.
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [&] { saved &= Save(form, folder, "task_form_scan.png"); });
    });
    QApplication::processEvents();
    QApplication::processEvents();
    auto& tree = Find<rezerv::FolderTree>(form, "DirectoryListBox1");
    tree.ShowFolder(roots[0] + Native("/Сканы"));
    saved &= Save(form, folder, "task_form_edit.png");
    grab_panel("SpeedButton3", "task_form_week.png");
    Find<QPushButton>(form, "BitBtn3").click();
    grab_panel("SpeedButton4", "task_form_month.png");
    Find<QPushButton>(form, "BitBtn4").click();
    grab_panel("SpeedButton5", "task_form_year.png");
    Find<QPushButton>(form, "BitBtn5").click();
    grab_panel("AddNode", "task_form_network_path.png");
    Find<QPushButton>(form, "BitBtn7").click();
    grab_panel("AddExt", "task_form_mask.png");
    Find<QPushButton>(form, "BitBtn9").click();
  });
  rezerv::RowGrid& list = Find<rezerv::RowGrid>(main, "StringGrid1");
  list.setCurrentCell(state.TaskGrid.RowCount() - 1, 1);
  Find<QPushButton>(main, "EditTask").click();
  return saved;
}

// Counts a form's signal from its making on; Wait returns once one came that no Wait took (at
// most after kWaitMs).
class SignalCount {
 public:
  template <class Signal>
  SignalCount(rezerv::TRestoreForm& form, Signal signal) {
    QObject::connect(&form, signal, &loop_, [this] {
      ++count_;
      loop_.quit();
    });
  }
  void Wait() {
    if (count_ == 0) {
      QTimer::singleShot(kWaitMs, &loop_, &QEventLoop::quit);
      loop_.exec();
    }
    if (count_ > 0) --count_;
  }

 private:
  QEventLoop loop_;
  int count_ = 0;
};

// The archiver that makes and lists the sample copies: on Linux the real rar where it is
// installed, else (and on Windows, which has no rar.exe here) the stand-in, whose technical
// listing the restore window reads as rar's.
std::string SampleArchiver() {
#ifdef _WIN32
  return STAND_IN_RAR;
#else
  const char* real = "/usr/bin/rar";
  return QFileInfo::exists(QString::fromUtf8(real)) ? real : STAND_IN_RAR;
#endif
}

// Sets the modification time of a file or folder (the local time given).
void SetModified(const std::string& path, const QDateTime& time) {
  const std::chrono::sys_seconds at(std::chrono::seconds(time.toSecsSinceEpoch()));
  std::error_code ignored;
  std::filesystem::last_write_time(std::filesystem::u8path(path),
                                   std::chrono::file_clock::from_sys(at), ignored);
}

// The restore window of the first task: its copies in the sample tree (made from the task's
// first folder, one file changed between the older and the newer ones), the tree of the newest
// copy with some entries ticked, a search across the copies, an extraction held until it is
// interrupted, and the outcome of a finished one.
bool SaveRestore(ProgramState& state, rezerv::Forms& forms, rezerv::ScriptedModalRunner& modal,
                 const QDir& folder, const QString& sample) {
  if (!LayDiskIdentity(sample)) return false;
  const std::string real = sample.toStdString();
  const std::string copies = real + "/Копии/";
  const std::string task_folder = "Документы/";
  for (const char* sub : {"Daily/", "Weekly/", "Monthly/", "Yearly/"}) {
    QDir().mkpath(QString::fromStdString(copies + sub + task_folder));
  }
  QDir().mkpath(QString::fromStdString(real + "/Резерв/Daily/" + task_folder));
  QDir().mkpath(QString::fromStdString(real + "/Программа"));
  QDir().mkpath(QString::fromStdString(real + "/Восстановлено"));
  const std::string archiver = SampleArchiver();
  const std::string program_rar =
      real + "/Программа/" + std::string(rezerv::platform::kArchiverName);
  // A copy, not a link: a link made by Qt on Windows is a shortcut, which does not run. Copied
  // only when it changes: on Windows the image of an archiver just ended may still be in use.
  std::string in_use;
  const auto use_archiver = [&](const std::string& program) {
    if (program == in_use) return;
    QFile::remove(QString::fromStdString(program_rar));
    QFile::copy(QString::fromStdString(program), QString::fromStdString(program_rar));
    in_use = program;
  };
  use_archiver(archiver);
  // The copies store the folder as the program stores it: below the sample root's path (rar
  // stores a path without its drive or its leading "/").
  const auto pack = [&](const std::string& archive) {
    std::vector<std::string> args = {"a", archive, "-inul", "-r", "-ep1"};
#ifndef _WIN32
    args.push_back(std::string("-ap") + (kSampleRoot + 1));  // stored without the leading "/"
#endif
    args.push_back(real + "/Документы");
    const auto made =
        state.system.RunProcess(archiver, args, rezerv::platform::Utf8LocaleForChild(state.system));
    return made.end && made.end->code == 0;
  };
  const QDateTime earlier(QDate(2024, 2, 20), QTime(9, 30));
  for (const char* file :
       {"Договор 2024.docx", "Счёт.pdf", "Смета.xlsx", "Архив/Старый договор.doc",
        "Архив/Копия.bak", "Сканы/Паспорт.jpg", "Сканы/Акт.tif", "Черновики/заметки.txt",
        "Черновики/~временный.tmp", "Архив", "Сканы", "Черновики", ""}) {
    SetModified(real + "/Документы/" + file, earlier);
  }
  const std::string older = copies + "Weekly/" + task_folder + "20240226_Документы.rar";
  if (!pack(older)) return false;
  for (const char* copy :
       {"Monthly/Документы/20240205_Документы.rar", "Yearly/Документы/20240101_Документы.rar"}) {
    QFile::copy(QString::fromStdString(older), QString::fromStdString(copies + copy));
  }
  const std::string contract = real + "/Документы/Договор 2024.docx";
  QFile edited(QString::fromStdString(contract));
  if (edited.open(QIODevice::Append)) edited.write(" с правками");
  edited.close();
  SetModified(contract, QDateTime(QDate(2024, 3, 1), QTime(16, 5)));
  const std::string newest = copies + "Daily/" + task_folder + "20240304_Документы.rar";
  if (!pack(newest)) return false;
  QFile::copy(QString::fromStdString(newest),
              QString::fromStdString(real + "/Резерв/Daily/Документы/20240301_Документы.rar"));

  // The Thursday disk, away, holds a copy the plan knows.
  constexpr uint64_t kThursdayDisk = 0xc07e44a1b2906d15;
  state.RenameGrid.Add({"1", "3", "20240229_Документы.rar", "20240307", kThursdayDisk});

  const rezerv::ProgramSettings settings = state.settings;
  const std::string program_dir = state.context.ProgramDir;
  state.settings.BackupPath = Shown("/Копии/");
  state.settings.ReservedPath = Shown("/Резерв/");
  state.context.ProgramDir = Shown("/Программа/");
  bool saved = true;
  modal.SetActionFor("TSelDir", [&](QDialog& form) {
    static_cast<rezerv::TSelDir&>(form).SetDirectory(Shown("/Восстановлено"));
    form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  });
  modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
    auto& restore = static_cast<rezerv::TRestoreForm&>(form);
    SignalCount listed(restore, &rezerv::TRestoreForm::CopiesListed);
    SignalCount content(restore, &rezerv::TRestoreForm::ContentShown);
    listed.Wait();
    content.Wait();
    auto& tree = Find<QTreeView>(form, "ContentView");
    QAbstractItemModel& model = *tree.model();
    // Down to the task's folder; a folder and a file in it ticked.
    QModelIndex at;
    while (model.rowCount(at) == 1) {
      at = model.index(0, 0, at);
      tree.expand(at);
    }
    for (int row = 0; row < model.rowCount(at); ++row) {
      const QModelIndex entry = model.index(row, 0, at);
      const QString name = entry.data().toString();
      if (name == QStringLiteral("Сканы")) tree.expand(entry);
      if (name == QStringLiteral("Сканы") || name == QStringLiteral("Договор 2024.docx")) {
        model.setData(entry, Qt::Checked, Qt::CheckStateRole);
      }
    }
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form.png");

    Find<QTabWidget>(form, "RestorePages").setCurrentIndex(1);
    Find<QLineEdit>(form, "SearchEdit").setText(QStringLiteral("договор"));
    SignalCount searched(restore, &rezerv::TRestoreForm::SearchEnded);
    Find<QPushButton>(form, "SearchButton").click();
    searched.Wait();
    auto& versions = Find<QTreeView>(form, "VersionView");
    versions.setCurrentIndex(versions.model()->index(0, 0));
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form_search.png");
    Find<QTabWidget>(form, "RestorePages").setCurrentIndex(0);

    // The extraction under way: the stand-in, held at its start, stands in for the archiver.
    auto* button = form.findChild<QPushButton*>(QStringLiteral("RestoreButton"));
    use_archiver(STAND_IN_RAR);
    {
      rezerv::testing::ArchiverHold hold(real + "/");
      qputenv(rezerv::testing::kStartHoldVariable, QByteArray::fromStdString(hold.name()));
      button->click();
      qunsetenv(rezerv::testing::kStartHoldVariable);
      hold.WaitUntilStarted();
      QApplication::processEvents();
      saved &= Save(form, folder, "restore_form_running.png");
      // Counted from before the click: on Windows the ended archiver may be told at once.
      SignalCount aborted(restore, &rezerv::TRestoreForm::JobEnded);
      form.findChild<QPushButton*>(QStringLiteral("AbortButton"))->click();
      aborted.Wait();
    }
    use_archiver(archiver);
    SignalCount ended(restore, &rezerv::TRestoreForm::JobEnded);
    button->click();
    ended.Wait();
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form_outcome.png");
  });
  forms.main.findChild<rezerv::RowGrid*>(QStringLiteral("StringGrid1"))->setCurrentCell(0, 1);
  forms.main.findChild<QPushButton*>(QStringLiteral("RestoreCopies"))->click();
  state.settings = settings;
  state.context.ProgramDir = program_dir;
  return saved;
}

// Lets the window's events run until done says so, at most kWaitMs.
template <class Done>
bool WaitUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kWaitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// The main window during a run by hand of two tasks into the sample tree: the stand-in archiver,
// held at its start, stands in for the archiver of the first task, whose archive is a large
// sparse file, on the disk that SaveRestore labelled; the run is then stopped with "Прервать".
// Drawn last: the run writes the log and the task table.
bool SaveRunProgress(ProgramState& state, rezerv::Forms& forms, rezerv::ScriptedDialogs& dialogs,
                     const QDir& folder, const QString& sample) {
  const std::string real = sample.toStdString();
  const std::string program_dir = real + "/Программа-запуск/";
  QDir().mkpath(QString::fromStdString(program_dir));
  QDir().mkpath(QString::fromStdString(real + "/Договоры"));
  std::filesystem::copy_file(
      STAND_IN_RAR,
      std::filesystem::u8path(program_dir + std::string(rezerv::platform::kArchiverName)),
      std::filesystem::copy_options::overwrite_existing);
  state.context.ProgramDir = program_dir;
  state.settings.BackupPath = Shown("/Копии/");
  state.settings.ReservedPath.clear();  // no folder outside the sample tree is made
  state.settings.DiskQuota = 0;
  state.TaskGrid.SetRow(1, Task("Бухгалтерия", rezerv::ComposeDirectory({Shown("/Почта")}),
                                "1111111", "1", "01.03.2024")
                               .Cells());
  state.log.MemoLog.clear();

  bool saved = true;
  auto& main = forms.main;
  main.RefreshTaskList();
  main.resize(720, 640);
  {
    rezerv::testing::ArchiverHold hold(real + "/");
    qputenv(rezerv::testing::kStartHoldVariable, QByteArray::fromStdString(hold.name()));
    dialogs.Answer(true);
    main.findChild<QPushButton*>(QStringLiteral("RunJob"))->click();
    hold.WaitUntilStarted();
    qunsetenv(rezerv::testing::kStartHoldVariable);
    const std::string archive = real + "/Копии/Daily/Документы/" +
                                rezerv::platform::FormatYmd(state.system.Now()) + "_Документы.rar";
    std::ofstream(std::filesystem::u8path(archive)).close();
    std::filesystem::resize_file(std::filesystem::u8path(archive), 734ULL << 20);
    auto* size = main.findChild<QLabel*>(QStringLiteral("ArchiveSize"));
    saved &= WaitUntil([&] { return size->text().endsWith(QStringLiteral("734 Мбайт")); });
    saved &= Save(main, folder, "main_form_run.png");
    std::filesystem::remove(std::filesystem::u8path(archive));
    main.findChild<QPushButton*>(QStringLiteral("StopRun"))->click();
    saved &= WaitUntil([&] { return !main.RunWorking(); });
  }
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rezerv_screenshots <folder>\n");
    return 2;
  }
  const QString folder_name = QString::fromLocal8Bit(argv[1]);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  rezerv::ScriptedDialogs dialogs;
  rezerv::Application app(argc, argv, dialogs);
  const QDir folder(folder_name);
  if (!folder.exists() && !QDir().mkpath(folder_name)) {
    std::fprintf(stderr, "rezerv_screenshots: cannot create %s\n", argv[1]);
    return 1;
  }

  QTemporaryDir sample;
  const std::vector<std::string> roots = MakeSampleTree(sample.path());
  auto real_system = rezerv::platform::CreateSystem();
  SampleSystem system(*real_system, sample.path().toStdString());
  ProgramState state(system);
  state.context.ProgramDir = folder.absolutePath().toStdString() + "/";
  FillSample(state);

  rezerv::ScriptedModalRunner modal;
  rezerv::UiContext ui{state, dialogs, modal};
  rezerv::Forms forms(ui);

  bool saved = true;
  forms.main.show();
  QApplication::processEvents();
  saved &= Save(forms.main, folder, "main_form.png");

  forms.main.findChild<QPushButton*>(QStringLiteral("ViewLog"))->click();
  QApplication::processEvents();
  saved &= Save(forms.log_view, folder, "log_view_form.png");
  forms.log_view.close();

  modal.SetAction([&](QDialog& form) {
    QApplication::processEvents();
    saved &= Save(form, folder,
                  form.objectName() == QStringLiteral("TAboutForm") ? "about_form.png"
                                                                    : "move_task_form.png");
  });
  forms.main.findChild<QPushButton*>(QStringLiteral("PlanedWorks"))->click();
  forms.main.findChild<QPushButton*>(QStringLiteral("About"))->click();

  // The settings dialog page by page, and the folder picker opened from its first page on the
  // program folder.
  modal.SetAction([&](QDialog& form) {
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const char* names[] = {"setup_form_location.png", "setup_form_notification.png",
                           "setup_form_sorting.png", "setup_form_misc.png"};
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      saved &= Save(form, folder, names[page]);
    }
    pages->setCurrentIndex(0);
    form.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
  });
  modal.SetActionFor("TSelDir", [&](QDialog& form) {
    QApplication::processEvents();
    saved &= Save(form, folder, "sel_dir_form.png");
  });
  forms.sel_dir.SetDirectory(roots[0]);
  forms.main.findChild<QPushButton*>(QStringLiteral("Settings"))->click();
  saved &= SaveTaskEditor(state, forms, modal, folder, roots);
  saved &= SaveRestore(state, forms, modal, folder, sample.path());
  saved &= SaveRunProgress(state, forms, dialogs, folder, sample.path());
  return saved ? 0 : 1;
}
