#pragma once
// The grid widget the views and the new-task wizard show their tables in: a read-only table
// (editable on request) over its own GridModel, with the two-level title row (GridHeader),
// up to three footer rows (GridFooter) between the rows and the horizontal scroll bar,
// rectangular selection, select all (Ctrl+A) and Ctrl+C, which copies the selected visible
// cells as tab-separated lines in the order shown. A click on a column title sorts by the
// column: ascending first, then alternating; another column starts ascending again.

#include "ui/grid/gridmodel.h"

#include <QTableView>
#include <QWidget>

class GridFooter;
class GridHeader;
class QScrollBar;

// The table part of a GridView (exposed for tests and for views that need its signals).
class GridTable : public QTableView {
  Q_OBJECT
public:
  using QTableView::QTableView;

signals:
  void copyRequested();
  void geometriesUpdated();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void updateGeometries() override;
};

class GridView : public QWidget {
  Q_OBJECT
public:
  explicit GridView(QWidget *parent = nullptr);
  ~GridView() override;

  GridModel &model() { return *m_model; }
  const GridModel &model() const { return *m_model; }
  GridTable *table() const { return m_table; }
  GridHeader *header() const { return m_header; }
  GridFooter *footer() const { return m_footer; }

  // Footer rows shown (0..3) and which of them are bold.
  void setFooterRowCount(int rows);
  int footerRowCount() const;
  void setFooterRowBold(int row, bool bold);

  void setAlternatingRowColors(bool on);
  // Typed changes to the cells of columns that are not read-only (off by default).
  void setEditable(bool editable);

  // The column's width on the screen, in pixels.
  int columnWidth(int c) const;

  // ---- selection and cursor
  // The view rows that hold a selected cell, ascending; the current row when nothing is
  // selected; empty when there is neither.
  QList<int> selectedRows() const;
  int currentRow() const;
  // Makes row the current row (in the current column, else the first visible one) and
  // selects that cell; -1 clears the cursor.
  void setCurrentRow(int row);
  // The selected visible cells as tab-separated lines in the order shown: rows top to bottom,
  // columns left to right as they stand; a hole in a ragged selection is an empty cell.
  QString selectionText() const;

public slots:
  void copySelection();
  void selectAllCells();
  // A click on the title of column c (the header calls it; public for tests).
  void onTitleClicked(int c);

signals:
  // After a title click sorted the rows (column c).
  void titleClicked(int c);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void applyColumn(int c);
  void applyAllColumns();
  void syncScrollBars();

  GridModel *m_model;
  GridTable *m_table;
  GridHeader *m_header;
  GridFooter *m_footer;
  QScrollBar *m_hbar;
  QWidget *m_corner;
  int m_appliedGeneration = -1;
};

// The column of the grid whose caption equals caption ignoring A-Z case; raises
// "GridGetColumnByFullCaption(<grid's object name>,<caption>)" when there is none.
int GridGetColumnByFullCaption(const GridView &grid, const QString &caption);
