#pragma once
// Colours and sizes shared by the grid's cells, header and footer band, so the three parts
// look like one piece. The colours follow the active brand style (ui/widgets/looks.h): its
// border, panel and accent colours, with neutral gridlines and a light tint of the accent
// for selected cells, which keeps their text readable.

#include <QColor>
#include <QFontMetrics>

namespace gridtheme {

QColor lineColor();         // cell gridlines
QColor frameColor();        // around the grid and above the footer band
QColor headerTopColor();    // title cells: gradient from
QColor headerBottomColor(); // to
QColor sortedHeaderColor(); // the title of the sorted column
QColor headerLineColor();   // title borders
QColor textColor();         // cells, titles and footers
QColor accentColor();       // sort marker, current cell, focused frame
QColor footerColor();       // the footer band
QColor selectionColor();    // selected cells
QColor alternateRowColor();

// Room around a text inside a cell, a title or a footer.
constexpr int kTextPadding = 4;

// Height of one title level or footer row, and of one data row, for a font.
inline int rowHeight(const QFontMetrics &fm) {
  return fm.height() + 8;
}
inline int dataRowHeight(const QFontMetrics &fm) {
  return fm.height() + 6;
}

} // namespace gridtheme
