#pragma once
// The footer band under the grid's rows: up to three rows of texts, one cell per visible
// column, that keep under their columns when a column is resized, moved or scrolled.

#include <QBitArray>
#include <QWidget>

class GridHeader;
class GridModel;
class QTableView;

class GridFooter : public QWidget {
  Q_OBJECT
public:
  GridFooter(QTableView *table, GridHeader *header, GridModel *model, QWidget *parent = nullptr);

  void setRowCount(int rows); // 0..3; 0 hides the band
  int rowCount() const { return m_rows; }
  void setRowBold(int row, bool bold);
  bool isRowBold(int row) const { return m_bold.testBit(row); }
  int rowHeight() const;
  // Where footer cell (column c, footer row) is drawn, in the footer's coordinates; empty
  // when the column is hidden or scrolled out of sight.
  QRect cellRect(int c, int row) const;

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  // x of the table's viewport in the footer's coordinates, and its width.
  int viewportLeft() const;
  void updateHeight();

  QTableView *m_table;
  GridHeader *m_header;
  GridModel *m_model;
  int m_rows = 0;
  QBitArray m_bold;
};
