#pragma once
// The buttons of the windows: a caption with a picture at its left, or a flat button that is
// only a picture; the hint is the tool tip. The object name is the button's designer name.

#include <QPushButton>
#include <QToolButton>

namespace rezerv {

QPushButton* NewPictureButton(QWidget* parent, const char* object_name, const QString& caption,
                              const QString& hint, const char* picture);

QToolButton* NewFlatPictureButton(QWidget* parent, const char* object_name, const QString& hint,
                                  const char* picture);

}  // namespace rezerv
