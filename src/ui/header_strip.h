#pragma once
// The white strip across the top of a window: a picture at its left, a bold title and, below
// it, an optional line of explanation; a rule separates it from the rest of the window.

#include <QWidget>

namespace rezerv {

class HeaderStrip : public QWidget {
  Q_OBJECT

 public:
  HeaderStrip(const char* picture, const QString& title, const QString& text, QWidget* parent);
};

}  // namespace rezerv
