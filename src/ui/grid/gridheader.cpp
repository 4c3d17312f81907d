/*
 * Draws a table header in one or two levels: in a caption with a bar, the part before it is a
 * title shared with neighbours and the part after it the section's own. Groups are worked out from
 * captions and visual order on each call, so moving or hiding a section leaves nothing to update.
 * Height, mouse handling and painting all rely on levels and levelHeight. Captions, title sizes
 * and sorting come from a GridModel; without one the captions are empty.
 */
#include "ui/grid/gridheader.h"

#include "ui/grid/gridmodel.h"
#include "ui/grid/gridtheme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

int barOf(const QString &caption) {
  return caption.indexOf(QLatin1Char('|'));
}

// Only the first bar splits: "A|B|C" has the upper part "A" and the lower part "B|C". A null
// string marks a caption without a bar, which groupOf tests for.
QString upperOf(const QString &caption) {
  int bar = barOf(caption);
  return bar < 0 ? QString() : caption.left(bar);
}

} // namespace

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false); // drawn by paintSection from the model's sort
  setDefaultAlignment(Qt::AlignCenter);
  setSectionResizeMode(QHeaderView::Interactive);
  setMinimumSectionSize(8);
  setStretchLastSection(false);
}

// Null when no model is set or it is of another class; callers check for that.
const GridModel *GridHeader::gridModel() const {
  return qobject_cast<const GridModel *>(model());
}

QString GridHeader::captionOf(int c) const {
  const GridModel *m = gridModel();
  return m && c >= 0 && c < m->columnCount() ? m->column(c).caption() : QString();
}

QFont GridHeader::titleFont(int c) const {
  QFont f = font();
  const GridModel *m = gridModel();
  if (m && c >= 0 && c < m->columnCount() && m->column(c).titleFontSize > 0)
    f.setPointSize(m->column(c).titleFontSize);
  return f;
}

// One visible caption with a bar is enough to give the whole header two levels.
int GridHeader::levels() const {
  for (int c = 0; c < count(); ++c)
    if (!isSectionHidden(c) && barOf(captionOf(c)) >= 0)
      return 2;
  return 1;
}

// Both levels share this height, taken from the tallest title font. Hidden sections count too.
int GridHeader::levelHeight() const {
  int h = gridtheme::rowHeight(fontMetrics());
  const GridModel *m = gridModel();
  for (int c = 0; m && c < count(); ++c)
    if (m->column(c).titleFontSize > 0)
      h = std::max(h, gridtheme::rowHeight(QFontMetrics(titleFont(c))));
  return h;
}

QSize GridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(levels() * levelHeight());
  return s;
}

// Returns the logical indexes of the leftmost and rightmost sections as shown, not the smallest
// and largest. If sections 2, 0, 1 stand in that order and share a title, the result is {2, 1}.
// Hidden sections are skipped without ending the group, while a different visible one ends it.
std::pair<int, int> GridHeader::groupOf(int c) const {
  const QString upper = upperOf(captionOf(c));
  if (upper.isNull() || levels() < 2)
    return {c, c};
  // Walk the visible neighbours in the order shown, both ways, while they share the upper part.
  int first = c, last = c;
  const int v = visualIndex(c);
  for (int vv = v - 1; vv >= 0; --vv) {
    int l = logicalIndex(vv);
    if (isSectionHidden(l))
      continue;
    if (upperOf(captionOf(l)) != upper)
      break;
    first = l;
  }
  for (int vv = v + 1; vv < count(); ++vv) {
    int l = logicalIndex(vv);
    if (isSectionHidden(l))
      continue;
    if (upperOf(captionOf(l)) != upper)
      break;
    last = l;
  }
  return {first, last};
}

void GridHeader::refreshLayout() {
  updateGeometry();
  emit geometriesChanged(); // the table lays its header and viewport out again
  viewport()->update();
}

void GridHeader::mousePressEvent(QMouseEvent *event) {
  // Set before the base class handles the press, since that emits sectionPressed and a slot may
  // want to read the flag. A press on the upper title of a single-section group leaves it false.
  m_pressedOnSharedTitle = false;
  const int c = logicalIndexAt(event->position().toPoint());
  if (c >= 0 && levels() == 2 && event->position().y() < levelHeight()) {
    auto [first, last] = groupOf(c);
    m_pressedOnSharedTitle = first != last;
  }
  QHeaderView::mousePressEvent(event);
}

void GridHeader::paintTitleCell(QPainter *painter, const QRect &cell, const QString &text,
                                const QFont &font, bool sorted, int sortMarker) const {
  QLinearGradient fill(cell.topLeft(), cell.bottomLeft());
  fill.setColorAt(0, gridtheme::headerTopColor());
  fill.setColorAt(1, sorted ? gridtheme::sortedHeaderColor() : gridtheme::headerBottomColor());
  painter->fillRect(cell, fill);
  painter->setPen(gridtheme::headerLineColor());
  painter->drawLine(cell.topRight(), cell.bottomRight());
  painter->drawLine(cell.bottomLeft(), cell.bottomRight());

  painter->setFont(font);
  painter->setPen(gridtheme::textColor());
  const QFontMetrics fm(font);
  const int width = fm.horizontalAdvance(text);
  // Padding shrinks to 2 when the normal one would not fit, so a text 56 wide still fits whole in
  // a cell of 60.
  const int pad = width + 2 * gridtheme::kTextPadding <= cell.width() ? gridtheme::kTextPadding : 2;
  const QRect room = cell.adjusted(pad, 0, -pad, 0);
  if (width <= room.width()) {
    painter->drawText(room, Qt::AlignCenter, text);
  } else if (room.height() >= 2 * fm.height()) {
    // A narrow title in a full-height cell goes on as many lines as it needs.
    painter->drawText(room, Qt::AlignCenter | Qt::TextWrapAnywhere, text);
  } else {
    const QString elided = fm.elidedText(text, Qt::ElideRight, room.width());
    // If eliding would leave just the ellipsis, the start of the text is drawn from the left and
    // cut off, which tells the reader more.
    const bool nothingLeft = elided.size() <= 1;
    painter->drawText(room, nothingLeft ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter,
                      nothingLeft ? text : elided);
  }

  if (sortMarker != 0) {
    // A small solid triangle at the top centre: pointing up for ascending, down for descending.
    const double cx = cell.left() + cell.width() / 2.0;
    const double top = cell.top() + 2, bottom = top + 4;
    QPainterPath path;
    if (sortMarker > 0) {
      path.moveTo(cx - 4, bottom);
      path.lineTo(cx + 4, bottom);
      path.lineTo(cx, top);
    } else {
      path.moveTo(cx - 4, top);
      path.lineTo(cx + 4, top);
      path.lineTo(cx, bottom);
    }
    path.closeSubpath();
    // Smoothing is on for the triangle alone, so the straight cell lines stay sharp.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillPath(path, gridtheme::accentColor());
    painter->setRenderHint(QPainter::Antialiasing, false);
  }
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  if (!rect.isValid())
    return;
  const GridModel *m = gridModel();
  const QString caption = captionOf(logicalIndex);
  const bool sorted = m && m->sortColumn() == logicalIndex;
  // The sign carries the direction: 1 ascending, -1 descending, 0 no marker.
  const int sortMarker = !sorted ? 0 : (m->sortOrder() == Qt::AscendingOrder ? 1 : -1);

  painter->save();
  // The upper cell can be wider than this section, so the clip keeps it from painting over its
  // neighbours.
  painter->setClipRect(rect, Qt::IntersectClip);
  const int bar = barOf(caption);
  if (bar >= 0 && levels() == 2) {
    // The upper cell spans the whole group; each section paints its own slice of it. The
    // extent is taken relative to this section, so painting into a drag pixmap works too.
    const int h = levelHeight();
    auto [first, last] = groupOf(logicalIndex);
    // With grouped sections 50, 60 and 70 wide, the middle one gets left 50 and right 70. Its
    // upper cell starts 50 before rect and is 180 wide, so the centred title joins up across all
    // three slices.
    const int left = sectionViewportPosition(logicalIndex) - sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last) -
                      (sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex));
    const QRect upper(rect.left() - left, rect.top(), left + rect.width() + right, h);
    // The shared title shows no sort state; that belongs to the section's own title below.
    paintTitleCell(painter, upper, caption.left(bar), font(), false, 0);
    paintTitleCell(painter, rect.adjusted(0, h, 0, 0), caption.mid(bar + 1),
                   titleFont(logicalIndex), sorted, sortMarker);
  } else {
    // A caption without a bar takes the full height, even when the header has two levels.
    paintTitleCell(painter, rect, caption, titleFont(logicalIndex), sorted, sortMarker);
  }
  painter->restore();
}
