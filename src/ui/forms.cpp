/*
 * Builds the windows, handing three of them the still unfinished Forms itself.
 */
#include "ui/forms.h"

namespace rezerv {

Forms::Forms(UiContext& ui)
    : main(ui, *this),
      setup(ui, *this),
      log_view(ui),
      task(ui),
      move_task(ui),
      sel_dir(ui),
      restore(ui, *this) {}

}  // namespace rezerv
