#pragma once
// A read-only table of text cells selected by whole rows: the lists of the windows. No cell can
// be edited, column borders can be dragged, and no click (on an empty area, or with Ctrl) takes
// the selection away from the selected row. A text that its column cuts is elided in the middle
// and shown whole as the cell's tool tip.

#include <QTableWidget>

namespace rezerv {

class RowGrid : public QTableWidget {
  Q_OBJECT

 public:
  // kFixed draws the first column like a header column: grey, never highlighted.
  enum class FirstColumn { kNormal, kFixed };

  RowGrid(int columns, SelectionMode mode, FirstColumn first_column, QWidget* parent);

  // The text of a cell; empty for a cell never written.
  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);

  // The width of a column whose width is fixed by design: the design width, or the width its
  // header text needs in the font in use when that is more.
  int FixedColumnWidth(int column, int design_width) const;
  // The width that the columns share: the viewport's, without the scroll bars.
  int ColumnSpace() const { return viewport()->width(); }

  // A cell's whole text when its column is too narrow for it, else empty.
  QString CutText(int row, int column) const;

 signals:
  // The room for the columns changed: the table was resized, or a scroll bar came or went.
  void ColumnSpaceChanged();

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  bool viewportEvent(QEvent* event) override;

 private:
  FirstColumn first_column_;
};

}  // namespace rezerv
