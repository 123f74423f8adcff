/*
 * Shows rows of text and keeps the selection when an empty area is clicked. A cell comes into
 * being when SetText first writes it, so Text and CutText give an empty string for one never
 * written. Events of the viewport drive the rest: a tool tip request asks CutText for the hidden
 * text, and a resize is passed on as ColumnSpaceChanged.
 */
#include "ui/row_grid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

namespace rezerv {

namespace {

constexpr int kNarrowestColumn = 8;

}  // namespace

RowGrid::RowGrid(int columns, SelectionMode mode, FirstColumn first_column, QWidget* parent)
    : QTableWidget(0, columns, parent), first_column_(first_column) {
  setSelectionBehavior(SelectRows);
  setSelectionMode(mode);
  setEditTriggers(NoEditTriggers);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setMinimumSectionSize(kNarrowestColumn);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString RowGrid::Text(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void RowGrid::SetText(int row, int column, const QString& text) {
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
    return;
  }
  auto* cell = new QTableWidgetItem(text);
  if (column == 0 && first_column_ == FirstColumn::kFixed) {
    // Without ItemIsSelectable the cell stays out of the highlight when the rest of its row is
    // selected.
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setBackground(palette().button());
  }
  setItem(row, column, cell);
}

int RowGrid::FixedColumnWidth(int column, int design_width) const {
  return std::max(design_width, horizontalHeader()->sectionSizeHint(column));
}

QString RowGrid::CutText(int row, int column) const {
  const QModelIndex index = model()->index(row, column);
  if (!index.isValid()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  // The delegate's hint includes the margins it draws with. A hint of 90 in a column of 80 returns
  // the text, a hint of exactly 80 returns nothing.
  const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
  return needed > columnWidth(column) ? Text(row, column) : QString();
}

bool RowGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? CutText(index.row(), index.column()) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    }
    return true;
  }
  const bool handled = QTableWidget::viewportEvent(event);
  // The base class handles the resize first, so slots run after the table has adjusted itself.
  if (event->type() == QEvent::Resize) emit ColumnSpaceChanged();
  return handled;
}

QItemSelectionModel::SelectionFlags RowGrid::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
  const QItemSelectionModel::SelectionFlags command = QTableWidget::selectionCommand(index, event);
  // In a single selection Qt answers a Ctrl click on the selected row with Deselect, and a click
  // on an empty area comes with an invalid index. NoUpdate leaves the selection alone in both
  // cases.
  if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect)) {
    return QItemSelectionModel::NoUpdate;
  }
  return command;
}

}  // namespace rezerv
