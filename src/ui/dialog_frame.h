#pragma once
// The frame that the windows share: the header strip across the top (a picture, the bold title
// and an optional line of explanation, above a rule), the body, which takes the room left, a
// rule, and the footer, one strip of buttons: those on the left, a stretch, those on the right.

#include <QLayout>
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace rezerv {

struct FrameHeader {
  const char* picture;  // a resource path of pictures.h
  QString title;
  QString text;  // the line of explanation; none when empty
};

// The start of every dialog: its designer name as object name and its caption (none when
// empty); closing it never ends the program, only the main window does.
void NameDialog(QWidget* dialog, const char* name, const QString& caption);

// Lays window out in the frame around body (which keeps its own margins) and returns the
// footer strip, so that a window can disable its buttons as one.
QWidget* SetDialogFrame(QWidget* window, const FrameHeader& header, QLayout* body,
                        std::initializer_list<QWidget*> left,
                        std::initializer_list<QWidget*> right);

}  // namespace rezerv
