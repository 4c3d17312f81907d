#pragma once
// The grid's title row. A title "a|b" is drawn as a above b; neighbouring visible columns (in
// the order shown) whose titles have the same upper part share one upper cell. A title
// without "|" fills the whole height. The header has two levels as soon as one visible
// title has a "|", one otherwise. The sort marker of the sorted column sits at the top of
// its title; each column may have its own title font size.

#include <QHeaderView>

class GridModel;

class GridHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit GridHeader(QWidget *parent = nullptr);

  // 1 or 2.
  int levels() const;
  // Height of one title level.
  int levelHeight() const;
  // The visible columns that share the upper title of column c, first and last in the order
  // shown (c alone when its title has no upper part or the header has one level).
  std::pair<int, int> groupOf(int c) const;
  // Whether the last mouse press hit an upper title shared by several columns (such a press
  // is no click on a column title).
  bool pressedOnSharedTitle() const { return m_pressedOnSharedTitle; }
  // Tells the table that the header's height may have changed and repaints it.
  void refreshLayout();

  QSize sizeHint() const override;

protected:
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  const GridModel *gridModel() const;
  QString captionOf(int c) const;
  QFont titleFont(int c) const;
  void paintTitleCell(QPainter *painter, const QRect &cell, const QString &text, const QFont &font,
                      bool sorted, int sortMarker) const;

  bool m_pressedOnSharedTitle = false;
};
