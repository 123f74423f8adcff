// rezerv_screenshots <folder>: draws every window with sample data offscreen, at its design
// size, and writes main_form.png, log_view_form.png, move_task_form.png, about_form.png, the
// task editor's task_form_*.png, the four pages of the settings dialog
// (setup_form_location.png, setup_form_notification.png, setup_form_sorting.png,
// setup_form_misc.png), the folder picker (sel_dir_form.png) and the restore window with its
// list, during an extraction and with the outcome (restore_form.png, restore_form_running.png,
// restore_form_outcome.png) into the folder. Message boxes are answered by a script and never
// shown. The restore window runs the stand-in archiver on copies made in the sample tree. The
// folder trees of the editor and the picker show a small sample tree made in a temporary folder,
// the one drive the windows see, and the editor scans it.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program_state.h"
#include "core/source_folders.h"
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
// machine that draws them, and they are the same on every run.
// The sample's paths are written in the POSIX form and shown in the form of the system the
// pictures are made for: "/srv/backup/" is "D:\\srv\\backup\\" on Windows.
std::string Sample(std::string_view posix) {
#ifdef _WIN32
  std::string path = "D:" + std::string(posix);
  std::replace(path.begin(), path.end(), '/', rezerv::platform::kPathSeparator);
  return path;
#else
  return std::string(posix);
#endif
}

const std::string kSampleRoot = Sample("/home/office");

class SampleSystem final : public rezerv::platform::SystemWrapper {
 public:
  using Status = rezerv::platform::Status;
  SampleSystem(rezerv::platform::System& target, std::string folder)
      : SystemWrapper(target), folder_(std::move(folder)) {}

  std::vector<std::string> MountedDrives() override { return {kSampleRoot}; }
  std::string CurrentDirectory() override { return kSampleRoot + rezerv::platform::kPathSeparator; }
  Status SetCurrentDirectory(const std::string&) override { return Status::OK(); }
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
  // The archiver is given the real paths: its arguments are paths, or switches that end in one.
  std::unique_ptr<rezerv::platform::ChildProcess> StartProcess(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<rezerv::platform::EnvironmentVariable>& environment,
      const std::string& output_file) override {
    std::vector<std::string> real;
    for (const std::string& arg : args) {
      const size_t at = arg.find(kSampleRoot);
      real.push_back(at == std::string::npos ? arg : arg.substr(0, at) + Real(arg.substr(at)));
    }
    return SystemWrapper::StartProcess(Real(program), real, environment, Real(output_file));
  }

 private:
  // A path below kSampleRoot as the real system names it; any other path unchanged.
  std::string Real(const std::string& path) const {
    const std::string& root = kSampleRoot;
    if (path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/' ||
                                   path[root.size()] == rezerv::platform::kPathSeparator)) {
      return folder_ + path.substr(root.size());
    }
    return path;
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

void FillSample(ProgramState& state) {
  rezerv::ProgramSettings& settings = state.settings;
  settings.BackupPath = Sample("/srv/backup/");
  settings.ReservedPath = Sample("/mnt/reserve/");
  settings.ActivateSort = true;
  settings.SMTPServer = "mail.office.local";
  settings.SMTPPort = 587;
  settings.SMTPSecurity = 1;
  settings.SMTPUser = "backup@office.local";
  settings.SMTPPassword = "sample";  // shown only as the note that a password is stored
  settings.SMTPCAFile = Sample("/etc/ssl/office-ca.pem");
  settings.MailFrom = "backup@office.local";
  settings.MailTo = "admin@office.local;it@office.local";
  settings.MailPager = "pager@office.local";
  settings.MailReportDetails = 1;
  settings.LogFileRowCount = 5000;

  Task("Документы",
       "\"" + Sample("/home/office/Документы") + "\" \"" + Sample("/home/office/Договоры") + "\"",
       "1111111", "1", "04.03.2024")
      .AddTo(state.TaskGrid);
  Task("Бухгалтерия", "\"" + Sample("/srv/buh/base") + "\"", "1111100", "1", "01.03.2024")
      .AddTo(state.TaskGrid);
  Task("Почта", "\"" + Sample("/var/mail") + "\"", "0000010", "0", "").AddTo(state.TaskGrid);

  state.RenameGrid.Add({"1", "3", "20240304_Документы.rar", "20240311"});
  state.RenameGrid.Add({"2", "4", "20240226_Бухгалтерия.rar", "20240401"});
  state.RenameGrid.Add({"1", "0", "20240301_Документы.rar", "20240401"});
  state.RenameGrid.Add({"4", "5", "20240101_Документы.rar", "20250101"});
  state.RenameGrid.Add({"3", "0", "20240205_Документы.rar", "20240527"});

  state.log.MemoLog = {
      "2024-03-04 09:00:00     --- Начало работы программы",
      "2024-03-04 09:00:00     На диске / свободно: 52613349376 байт (50175 Мбайт)",
      "2024-03-04 09:00:01     Начинаем проверка внутренней структуры каталога ./",
      "2024-03-04 09:00:01     Проверка структуры каталога завершена.",
      "2024-03-04 09:00:01     Запуск резервного копирования в каталог: ./Daily/Документы/",
      "2024-03-04 09:02:47     Задача: Документы выполнена успешно!",
      "2024-03-04 09:02:47     Запуск резервного копирования в каталог: ./Periodicaly/Бухгалтерия/",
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
  const char* files[] = {"Документы/Договор 2024.docx",
                         "Документы/Счёт.pdf",
                         "Документы/Смета.xlsx",
                         "Документы/Архив/Старый договор.doc",
                         "Документы/Архив/Копия.bak",
                         "Документы/Сканы/Паспорт.jpg",
                         "Документы/Сканы/Акт.tif",
                         "Документы/Черновики/заметки.txt",
                         "Документы/Черновики/~временный.tmp",
                         "Почта/Входящие.mbox",
                         "Почта/Отправленные.mbox",
                         "Почта/Вложения/план.pptx",
                         "Почта/Вложения/фото.JPG",
                         "Почта/Вложения/архив.zip",
                         ".thunderbird/office.default/prefs.js"};
  for (const char* file : files) {
    const QString path = folder + "/" + QString::fromUtf8(file);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write("x");
  }
  return {Sample("/home/office/Документы"), Sample("/home/office/Почта")};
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
    tree.ShowFolder(roots[0] + rezerv::platform::kPathSeparator + "Сканы");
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

// Does what starts a job of the form and waits until the form sends the signal, also when the
// job ends at once, within the start (a refused or failed start on Windows ends that way). A
// minute bounds a hung job; the tool then says so.
template <class Signal, class Start>
bool WaitFor(rezerv::TRestoreForm& form, Signal signal, Start start) {
  QEventLoop loop;
  bool sent = false;
  QObject::connect(&form, signal, &loop, [&] {
    sent = true;
    loop.quit();
  });
  start();
  if (!sent) {
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!sent) std::fprintf(stderr, "rezerv_screenshots: the restore window did not end its job\n");
  return sent;
}

// The restore window of the first task: its copies in the sample tree (made by the stand-in
// archiver from the task's first folder), an extraction held until it is interrupted, and the
// outcome of a finished one.
bool SaveRestore(ProgramState& state, rezerv::Forms& forms, rezerv::ScriptedModalRunner& modal,
                 const QDir& folder, const QString& sample) {
  const std::string real = sample.toStdString();
  const std::string copies = real + "/Копии/";
  const std::string task_folder = "Документы/";
  for (const char* sub : {"Daily/", "Weekly/", "Monthly/", "Yearly/"}) {
    QDir().mkpath(QString::fromStdString(copies + sub + task_folder));
  }
  QDir().mkpath(QString::fromStdString(real + "/Резерв/Daily/" + task_folder));
  QDir().mkpath(QString::fromStdString(real + "/Программа"));
  QDir().mkpath(QString::fromStdString(real + "/Восстановлено"));
  // A copy, not a link: a link made by Qt on Windows is a shortcut, which does not run.
  QFile::copy(
      QStringLiteral(STAND_IN_RAR),
      QString::fromStdString(real + "/Программа/" + std::string(rezerv::platform::kArchiverName)));
  const std::string newest = copies + "Daily/" + task_folder + "20240304_Документы.rar";
  const auto made =
      state.system.RunProcess(STAND_IN_RAR, {"a", newest, "-inul", "-r", real + "/Документы"}, {});
  if (!made.end || made.end->code != 0) return false;
  for (const char* copy :
       {"Weekly/Документы/20240226_Документы.rar", "Monthly/Документы/20240205_Документы.rar",
        "Yearly/Документы/20240101_Документы.rar"}) {
    QFile::copy(QString::fromStdString(newest), QString::fromStdString(copies + copy));
  }
  QFile::copy(QString::fromStdString(newest),
              QString::fromStdString(real + "/Резерв/Daily/Документы/20240301_Документы.rar"));

  const rezerv::ProgramSettings settings = state.settings;
  const std::string program_dir = state.context.ProgramDir;
  state.settings.BackupPath = Sample("/home/office/Копии/");
  state.settings.ReservedPath = Sample("/home/office/Резерв/");
  state.context.ProgramDir = Sample("/home/office/Программа/");
  bool saved = true;
  modal.SetActionFor("TSelDir", [&](QDialog& form) {
    static_cast<rezerv::TSelDir&>(form).SetDirectory(Sample("/home/office/Восстановлено"));
    form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  });
  modal.SetActionFor("TRestoreForm", [&](QDialog& form) {
    auto& restore = static_cast<rezerv::TRestoreForm&>(form);
    saved &= WaitFor(restore, &rezerv::TRestoreForm::CopiesListed, [] {});
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form.png");
    auto* button = form.findChild<QPushButton*>(QStringLiteral("RestoreButton"));
    qputenv("REZERV_STAND_IN_RAR_HOLD", "1");
    button->click();
    qunsetenv("REZERV_STAND_IN_RAR_HOLD");
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form_running.png");
    saved &= WaitFor(restore, &rezerv::TRestoreForm::JobEnded,
                     [&] { form.findChild<QPushButton*>(QStringLiteral("AbortButton"))->click(); });
    saved &= WaitFor(restore, &rezerv::TRestoreForm::JobEnded, [&] { button->click(); });
    QApplication::processEvents();
    saved &= Save(form, folder, "restore_form_outcome.png");
  });
  forms.main.findChild<rezerv::RowGrid*>(QStringLiteral("StringGrid1"))->setCurrentCell(0, 1);
  forms.main.findChild<QPushButton*>(QStringLiteral("RestoreCopies"))->click();
  state.settings = settings;
  state.context.ProgramDir = program_dir;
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
#ifdef _WIN32
  // The style the Windows platform gives the program; offscreen names none.
  if (QApplication::setStyle(QStringLiteral("windowsvista")) == nullptr) {
    std::fprintf(stderr, "rezerv_screenshots: no windowsvista style\n");
    return 1;
  }
#endif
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
  return saved ? 0 : 1;
}
