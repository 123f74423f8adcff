#include "ui/forms.h"

namespace rezerv {

Forms::Forms(UiContext& ui) : main(ui, *this), log_view(ui), task(ui), move_task(ui) {}

}  // namespace rezerv
