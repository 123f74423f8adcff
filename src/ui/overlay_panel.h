#pragma once
// The input panels of the dialogs that lie over their other controls until they are closed (the
// week, month and year panels, the scan panel, the network path and mask panels).

#include <QFrame>

namespace rezerv {

// A raised, filled panel named name on parent, hidden until it is shown.
QFrame* NewOverlayPanel(QWidget* parent, const char* name);

}  // namespace rezerv
