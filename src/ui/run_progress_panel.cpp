/*
 * Shows the progress of a backup run in a panel whose widgets are touched only on the panel's own
 * thread. Begin resets the view and starts the clock and the timer; Finish stops both and freezes
 * the time taken. In between, the run's thread reports to a PanelObserver, which posts each report
 * as a queued call that ends in ShowTask or AddLogLine. ShowTask stores the archive path, and
 * Tick, driven by the timer, polls that file's size and refreshes the elapsed time.
 */
#include "ui/run_progress_panel.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <optional>

#include "backup/archiver.h"
#include "backup/run_progress.h"
#include "platform/system.h"
#include "ui/qt_text.h"

namespace rezerv {

namespace {

constexpr int kTickMilliseconds = 1000;
constexpr int kMostLogLines = 1000;

// "ч:мм:сс".
QString DurationText(qint64 milliseconds) {
  // Whole seconds, rounded down: 3725000 ms gives 3725 s, shown as "1:02:05". Hours are not
  // wrapped at 24, so a long run goes on counting up.
  const qint64 seconds = milliseconds / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Hands the run's reports to the panel's thread.
class PanelObserver final : public RunProgress {
 public:
  explicit PanelObserver(RunProgressPanel* panel) : panel_(panel) {}

  void TaskStarted(const TaskStart& task) override {
    // The lambda holds its own copy of the task, because the caller's reference may be gone by the
    // time the panel's event loop runs the call.
    QMetaObject::invokeMethod(
        panel_, [panel = panel_, task] { panel->ShowTask(task); }, Qt::QueuedConnection);
  }
  void LogLine(const std::string& line) override {
    // The line is converted here, on the run's thread, so the queued call owns its text.
    QMetaObject::invokeMethod(
        panel_, [panel = panel_, text = Text(line)] { panel->AddLogLine(text); },
        Qt::QueuedConnection);
  }

 private:
  RunProgressPanel* panel_;
};

}  // namespace

RunProgressPanel::RunProgressPanel(platform::System& system, QWidget* parent)
    : QFrame(parent), system_(system) {
  setObjectName(QStringLiteral("RunProgressPanel"));
  setFrameShape(QFrame::StyledPanel);
  RunState = NewLabel(this, "RunState");
  TaskCounter = NewLabel(this, "TaskCounter");
  SourceFolders = NewLabel(this, "SourceFolders");
  SourceFolders->setWordWrap(true);
  Elapsed = NewLabel(this, "Elapsed");
  ArchiveSize = NewLabel(this, "ArchiveSize");
  ArchiveSize->setWordWrap(true);
  RunLog = new QPlainTextEdit(this);
  RunLog->setObjectName(QStringLiteral("RunLog"));
  RunLog->setReadOnly(true);
  RunLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Past this many lines the oldest are dropped, which bounds the memory a long log takes.
  RunLog->setMaximumBlockCount(kMostLogLines);
  RunLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Six lines of text plus 12 pixels; it is measured after setFont so that it fits the fixed-width
  // font.
  RunLog->setFixedHeight(RunLog->fontMetrics().lineSpacing() * 6 + 12);
  StopRun = new QPushButton(QStringLiteral("Прервать"), this);
  StopRun->setObjectName(QStringLiteral("StopRun"));
  StopRun->setToolTip(QStringLiteral("Остановить архиватор и закончить выполнение задач"));
  HidePanel = new QPushButton(QStringLiteral("Скрыть"), this);
  HidePanel->setObjectName(QStringLiteral("HidePanel"));
  connect(StopRun, &QPushButton::clicked, this, &RunProgressPanel::StopClicked);
  connect(HidePanel, &QPushButton::clicked, this, &QWidget::hide);

  auto* facts = new QVBoxLayout;
  facts->setSpacing(2);
  for (QLabel* label : {RunState, TaskCounter, SourceFolders, Elapsed, ArchiveSize})
    facts->addWidget(label);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(StopRun);
  buttons->addWidget(HidePanel);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(facts, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addLayout(top);
  layout->addWidget(RunLog);

  tick_.setInterval(kTickMilliseconds);
  connect(&tick_, &QTimer::timeout, this, &RunProgressPanel::Tick);
  // Hidden explicitly, so that showing the parent does not show the panel before Begin does.
  hide();
}

void RunProgressPanel::Begin() {
  // Cleared before the Tick below, which would otherwise show the previous run's archive again.
  archive_.clear();
  RunState->setText(QStringLiteral("Выполняются задачи резервного копирования..."));
  TaskCounter->setText(QStringLiteral("Подготовка к выполнению задач"));
  SourceFolders->clear();
  ArchiveSize->clear();
  RunLog->clear();
  StopRun->setEnabled(true);
  HidePanel->setEnabled(false);
  clock_.start();
  elapsed_ms_ = 0;
  Tick();
  tick_.start();
  show();
}

void RunProgressPanel::Finish() {
  // A last look at the archive, so that the size left in view is the final one.
  Tick();
  // Read before invalidate, after which Tick falls back on this stored value.
  elapsed_ms_ = clock_.elapsed();
  clock_.invalidate();
  tick_.stop();
  RunState->setText(QStringLiteral("Выполнение задач завершено."));
  StopRun->setEnabled(false);
  HidePanel->setEnabled(true);
}

void RunProgressPanel::ShowStopping() {
  RunState->setText(QStringLiteral("Выполнение задач прерывается: архиватор останавливается..."));
  StopRun->setEnabled(false);
}

std::unique_ptr<RunProgress> RunProgressPanel::Observer() {
  return std::make_unique<PanelObserver>(this);
}

void RunProgressPanel::ShowTask(const TaskStart& task) {
  // The name is filled in last: a "%1" inside it would be replaced by a later arg.
  TaskCounter->setText(
      QStringLiteral("Задача %1 из %2: %3").arg(task.number).arg(task.count).arg(Text(task.name)));
  QStringList folders;
  for (const std::string& folder : task.folders) folders << Text(folder);
  SourceFolders->setText(QStringLiteral("Каталоги: ") + folders.join(QStringLiteral(", ")));
  archive_ = task.archive;
  // Shows the new archive at once instead of up to a second later.
  Tick();
}

void RunProgressPanel::AddLogLine(const QString& line) { RunLog->appendPlainText(line); }

void RunProgressPanel::Tick() {
  Elapsed->setText(QStringLiteral("Прошло: ") +
                   DurationText(clock_.isValid() ? clock_.elapsed() : elapsed_ms_));
  if (archive_.empty()) return;
  // No value means that no size could be had; an empty file still has one, 0, and is shown with
  // it.
  const std::optional<uint64_t> size = system_.FileSize(archive_);
  ArchiveSize->setText(QStringLiteral("Архив: ") + Text(archive_) + QStringLiteral(", ") +
                       (size ? Text(SizeText(*size)) : QStringLiteral("еще не создан")));
}

}  // namespace rezerv
