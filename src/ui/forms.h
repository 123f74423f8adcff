#pragma once
// The windows of interactive mode. They are created once, in the order of the members below,
// live until the end of the process and are destroyed in the reverse order; modal forms are
// only hidden when closed, so their controls keep their contents between openings.

#include "ui/about_form.h"
#include "ui/log_view_form.h"
#include "ui/main_form.h"
#include "ui/move_task_form.h"
#include "ui/restore_form.h"
#include "ui/sel_dir_form.h"
#include "ui/setup_form.h"
#include "ui/task_form.h"
#include "ui/ui_context.h"

namespace rezerv {

struct Forms {
  explicit Forms(UiContext& ui);

  TMainForm main;
  TSetupForm setup;
  TLogViewForm log_view;
  TTaskForm task;
  TMoveTaskForm move_task;
  TAboutForm about;
  TSelDir sel_dir;
  TRestoreForm restore;
};

}  // namespace rezerv
