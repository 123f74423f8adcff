#include "ui/overlay_panel.h"

namespace rezerv {

QFrame* NewOverlayPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setAutoFillBackground(true);
  panel->hide();
  return panel;
}

}  // namespace rezerv
