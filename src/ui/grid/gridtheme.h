#pragma once
// Colours and sizes shared by the grid's cells, header and footer band, so the three parts
// look like one piece.

#include <QColor>
#include <QFontMetrics>
#include <QWidget>

namespace gridtheme {

inline QColor lineColor() {
  return QColor(0xDD, 0xE1, 0xE6);
} // cell gridlines
inline QColor frameColor() {
  return QColor(0xB9, 0xC0, 0xCA);
} // around the grid
inline QColor headerColor() {
  return QColor(0xF1, 0xF3, 0xF6);
} // title cells
inline QColor headerLineColor() {
  return QColor(0xC9, 0xCF, 0xD7);
} // title borders
inline QColor sortedHeaderColor() {
  return QColor(0xE2, 0xEA, 0xF5);
}
inline QColor headerTextColor() {
  return QColor(0x26, 0x2B, 0x33);
}
inline QColor accentColor() {
  return QColor(0x2F, 0x6F, 0xC6);
} // sort marker, current cell
inline QColor footerColor() {
  return QColor(0xF5, 0xF6, 0xF8);
}
inline QColor textColor() {
  return QColor(0x1F, 0x23, 0x29);
}
inline QColor selectionColor() {
  return QColor(0xCC, 0xE0, 0xF7);
}
inline QColor alternateRowColor() {
  return QColor(0xF7, 0xF9, 0xFB);
}

// Room around a text inside a cell, a title or a footer.
constexpr int kTextPadding = 4;

// Height of one title, footer or data row for a font.
inline int rowHeight(const QFontMetrics &fm) {
  return fm.height() + 8;
}
inline int dataRowHeight(const QFontMetrics &fm) {
  return fm.height() + 6;
}

// A length given in pixels at 96 DPI, on the widget's screen.
inline int scaled(int px96, const QWidget *w) {
  return qRound(px96 * w->logicalDpiX() / 96.0);
}

} // namespace gridtheme
