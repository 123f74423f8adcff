#pragma once
// TAboutForm: a borderless window of the size of the about picture that fills it, with a flat
// "OK" over the picture's lower right that closes it. Shown modally, centred on the screen.

#include <QDialog>

namespace rezerv {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  TAboutForm();
};

}  // namespace rezerv
