/*
 * Paints rows of texts under a table, asking the header for each section's position and size at
 * paint time, so no column geometry is stored here. Signals of the header and model merely request
 * a repaint, while changes of row count or font pass through updateHeight. cellRect and paintEvent
 * use the same arithmetic and must stay in step.
 */
#include "ui/grid/gridfooter.h"

#include "foundation/textrules.h"
#include "ui/grid/gridheader.h"
#include "ui/grid/gridmodel.h"
#include "ui/grid/gridtheme.h"

#include <QEvent>
#include <QPainter>
#include <QTableView>

GridFooter::GridFooter(QTableView *table, GridHeader *header, GridModel *model, QWidget *parent)
    : QWidget(parent), m_table(table), m_header(header), m_model(model),
      m_bold(kGridMaxFooterRows) {
  // Qt no longer erases the background, so paintEvent has to fill the whole widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto repaint = [this] { update(); };
  connect(header, &QHeaderView::sectionResized, this, repaint);
  connect(header, &QHeaderView::sectionMoved, this, repaint);
  connect(header, &QHeaderView::sectionCountChanged, this, repaint);
  connect(header, &QHeaderView::geometriesChanged, this, repaint);
  connect(model, &GridModel::footersChanged, this, repaint);
  connect(model, &GridModel::columnPropertiesChanged, this, repaint);
  connect(model, &QAbstractItemModel::modelReset, this, repaint);
  updateHeight();
}

void GridFooter::setRowCount(int rows) {
  m_rows = std::clamp(rows, 0, kGridMaxFooterRows);
  updateHeight();
  update();
}

// Flags exist for the maximum number of rows, so a row can be marked before setRowCount shows it.
// Other indexes are ignored.
void GridFooter::setRowBold(int row, bool bold) {
  if (row < 0 || row >= kGridMaxFooterRows)
    return;
  m_bold.setBit(row, bold);
  update();
}

// Takes the taller of the plain and the bold font, so switching a row to bold does not change the
// height.
int GridFooter::rowHeight() const {
  QFont bold = font();
  bold.setBold(true);
  return std::max(gridtheme::dataRowHeight(fontMetrics()),
                  gridtheme::dataRowHeight(QFontMetrics(bold))) +
         2;
}

void GridFooter::updateHeight() {
  // The extra pixel is the frame line on top: two rows of 20 give 41, and row 1 starts at y = 21.
  setFixedHeight(m_rows * rowHeight() + 1);
  setVisible(m_rows > 0);
}

void GridFooter::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange)
    updateHeight();
  QWidget::changeEvent(event);
}

// Goes through window coordinates because neither widget need be the other's ancestor; both must
// share one window.
int GridFooter::viewportLeft() const {
  return m_table->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

QRect GridFooter::cellRect(int c, int row) const {
  if (c < 0 || c >= m_header->count() || m_header->isSectionHidden(c) || row < 0 || row >= m_rows)
    return QRect();
  const int left = viewportLeft();
  const QRect cell(left + m_header->sectionViewportPosition(c), 1 + row * rowHeight(),
                   m_header->sectionSize(c), rowHeight());
  const QRect seen(left, 0, m_table->viewport()->width(), height());
  // A partly visible cell is returned whole, not cut to the viewport.
  return cell.intersects(seen) ? cell : QRect();
}

void GridFooter::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), gridtheme::footerColor());
  p.setPen(gridtheme::frameColor());
  p.drawLine(0, 0, width() - 1, 0);

  const int left = viewportLeft();
  const int h = rowHeight();
  // Keeps half-scrolled columns from painting beside the viewport; the top line is drawn before
  // the clip.
  p.setClipRect(QRect(left, 1, m_table->viewport()->width(), height() - 1));
  for (int v = 0; v < m_header->count(); ++v) {
    const int c = m_header->logicalIndex(v);
    // A section the model has no column for is skipped before column(c) is asked.
    if (m_header->isSectionHidden(c) || c >= m_model->columnCount())
      continue;
    const int x = left + m_header->sectionViewportPosition(c);
    const int w = m_header->sectionSize(c);
    if (x + w < left || x > left + m_table->viewport()->width())
      continue;
    const GridColumn &column = m_model->column(c);
    for (int row = 0; row < m_rows; ++row) {
      const QRect cell(x, 1 + row * h, w, h);
      p.setPen(gridtheme::lineColor());
      p.drawLine(cell.topRight(), cell.bottomRight());
      if (row + 1 < m_rows)
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
      const QString text = column.footers.value(row);
      if (text.isEmpty())
        continue;
      QFont f = font();
      f.setBold(m_bold.testBit(row));
      p.setFont(f);
      p.setPen(gridtheme::textColor());
      Qt::Alignment align = column.alignment & Qt::AlignHorizontal_Mask;
      // When the column sets no horizontal alignment, numbers go right and other texts left.
      if (!align)
        align = isStrictNumber(text) ? Qt::AlignRight : Qt::AlignLeft;
      const QRect room = cell.adjusted(gridtheme::kTextPadding, 0, -gridtheme::kTextPadding, 0);
      p.drawText(room, align | Qt::AlignVCenter,
                 QFontMetrics(f).elidedText(text, Qt::ElideRight, room.width()));
    }
  }
}
