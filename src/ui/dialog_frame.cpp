/*
 * Stacks the parts of a window in one column without gaps or margins, so that header and rule
 * reach the window's edges. The column becomes the layout of the window itself, which therefore
 * must not have one yet.
 */
#include "ui/dialog_frame.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/control_makers.h"
#include "ui/header_strip.h"

namespace rezerv {

void NameDialog(QWidget* dialog, const char* name, const QString& caption) {
  dialog->setObjectName(QString::fromUtf8(name));
  // An empty caption leaves the present title alone instead of clearing it.
  if (!caption.isEmpty()) dialog->setWindowTitle(caption);
  dialog->setAttribute(Qt::WA_QuitOnClose, false);
}

QWidget* SetDialogFrame(QWidget* window, const FrameHeader& header, QLayout* body,
                        std::initializer_list<QWidget*> left,
                        std::initializer_list<QWidget*> right) {
  auto* footer = new QWidget(window);
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(8, 6, 8, 8);
  for (QWidget* button : left) buttons->addWidget(button);
  buttons->addStretch(1);
  for (QWidget* button : right) buttons->addWidget(button);

  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new HeaderStrip(header.picture, header.title, header.text, window));
  // Only the body has a stretch factor, so it takes the extra height when the window grows.
  column->addLayout(body, 1);
  column->addWidget(NewRule(window));
  column->addWidget(footer);
  return footer;
}

}  // namespace rezerv
