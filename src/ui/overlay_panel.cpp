/*
 * Builds child frames that start hidden and arranges a prompt, an edit and two buttons in them;
 * the caller makes the controls and shows the panel.
 */
#include "ui/overlay_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/control_makers.h"

namespace rezerv {

QFrame* NewOverlayPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Raised);
  // Without this a child frame paints no background of its own, and the controls beneath it would
  // show through.
  panel->setAutoFillBackground(true);
  panel->hide();
  return panel;
}

void LayOutInputPanel(QWidget* panel, const QString& prompt, QLineEdit* edit, QPushButton* ok,
                      QPushButton* cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(NewBoldLabel(prompt, panel));
  layout->addWidget(edit);
  layout->addLayout(buttons);
}

}  // namespace rezerv
