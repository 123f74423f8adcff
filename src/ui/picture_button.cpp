/*
 * Makes push buttons with a caption and flat tool buttons with only a picture; the parent passed
 * in owns the button, and the caller connects its signals.
 */
#include "ui/picture_button.h"

#include <QIcon>

namespace rezerv {

namespace {

constexpr QSize kPictureSize(16, 16);
constexpr QSize kFlatPictureSize(20, 20);

}  // namespace

QPushButton* NewPictureButton(QWidget* parent, const char* object_name, const QString& caption,
                              const QString& hint, const char* picture) {
  auto* button = new QPushButton(QIcon(picture), caption, parent);
  button->setObjectName(object_name);
  button->setIconSize(kPictureSize);
  button->setToolTip(hint);
  // Push buttons in a dialog are auto-default, so Enter could press whichever has the focus; this
  // turns that off.
  button->setAutoDefault(false);
  return button;
}

QToolButton* NewFlatPictureButton(QWidget* parent, const char* object_name, const QString& hint,
                                  const char* picture) {
  auto* button = new QToolButton(parent);
  button->setObjectName(object_name);
  button->setIcon(QIcon(picture));
  button->setIconSize(kFlatPictureSize);
  button->setAutoRaise(true);
  button->setToolTip(hint);
  return button;
}

}  // namespace rezerv
