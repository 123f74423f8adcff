#pragma once
// The small makers of the windows' controls: a control named by its designer name (its object
// name), a line edit with its hint, and a bold label. The buttons are in picture_button.h.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace rezerv {

// control, its object name set to name.
template <class T>
T* Named(T* control, const char* name) {
  control->setObjectName(QString::fromUtf8(name));
  return control;
}

// A line edit named name whose tool tip is hint (none when empty).
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& hint = {});

// A label whose text is bold.
QLabel* NewBoldLabel(const QString& text, QWidget* parent);

// A sunken horizontal rule across its layout.
QFrame* NewRule(QWidget* parent);

}  // namespace rezerv
