#pragma once
// The input panels of the dialogs that lie over their other controls until they are closed (the
// week, month and year panels, the scan panel, the network path and mask panels).

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace rezerv {

// A raised, filled panel named name on parent, hidden until it is shown.
QFrame* NewOverlayPanel(QWidget* parent, const char* name);

// Lays out a panel that asks for one text: the bold prompt, the edit below it, and below that
// the buttons ok and cancel at the right.
void LayOutInputPanel(QWidget* panel, const QString& prompt, QLineEdit* edit, QPushButton* ok,
                      QPushButton* cancel);

}  // namespace rezerv
