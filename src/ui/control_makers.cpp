/*
 * Creates single controls as children of the given parent, which then deletes them; with a null
 * parent the caller owns the result.
 */
#include "ui/control_makers.h"

namespace rezerv {

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& hint) {
  QLineEdit* edit = Named(new QLineEdit(parent), name);
  edit->setToolTip(hint);
  return edit;
}

QLabel* NewBoldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Starts from the label's own font, so only the weight changes.
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

QFrame* NewRule(QWidget* parent) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

}  // namespace rezerv
