#pragma once
// The white strip across the top of a window: a picture at its left, a bold title and, below
// it, an optional line of explanation; a rule separates it from the rest of the window.

#include <QLabel>
#include <QWidget>

namespace rezerv {

class HeaderStrip : public QWidget {
  Q_OBJECT

 public:
  HeaderStrip(const char* picture, const QString& title, const QString& text, QWidget* parent);

  // Puts another bold title in place of the one the strip was made with.
  void SetTitle(const QString& title);

 private:
  QLabel* heading_ = nullptr;
};

}  // namespace rezerv
