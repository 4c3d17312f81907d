#pragma once
// The name grid of the live draw screen: the panel TMovieScreen with its cells and bands,
// and TPlbx, the widget that paints it by the screen's state.
//
// Painting is built for a full grid repainted ten times a second: the cell rectangles, the
// fonts, every name and class name laid out and drawn once as a picture in its colour, and
// the colours are made when the grid is laid out and kept with the items; a frame only
// fills, frames and copies pictures, allocating nothing per cell.

#include "ui/livedraw/moviegrid.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <vector>

// A font of the screen: the family of "微软雅黑", a size in points (never below 1).
QFont LiveFont(double points, bool bold);

// A text of a cell laid out to fit a box: word-wrapped, its lines at a pitch of 1.25 times
// the font's pixel size (a Chinese character fills about one), at the largest pixel size
// from the starting one down at which every line fits the box's width and all lines its
// height, and drawn once as a picture as wide as the box and as high as the lines.
struct TFitText {
  QPixmap picture; // null for an empty text
  QSizeF text;     // the lines as laid out: the widest line's width, the lines' height
  // The picture's size in device-independent pixels.
  QSize size() const { return picture.deviceIndependentSize().toSize(); }
};
TFitText FitText(const QString &text, const QFont &font, QSize box, const QColor &colour,
                 qreal dpr);

// Where a cell's two texts are drawn (the class name, the person's name) and the size of
// each text as laid out; a null rectangle where the cell shows no such text.
struct TCellTexts {
  QRect rect[2];
  QSizeF text[2];
  const QPixmap *picture[2] = {nullptr, nullptr}; // what is drawn in rect
};

class TMovieScreen;

class TPlbx : public QWidget {
  Q_OBJECT
public:
  TPlbx(TMovieScreen *screen, const TState &state);

  int FFontSize321 = 0;
  int FInt321 = 3;
  int FBlinkState = 0;

  // The prepared layouts (after the grid is laid out).
  void prepare();
  // Where cell i's texts are drawn in the current state, as paintEvent draws them.
  TCellTexts cellTexts(int i) const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void paintFrames(QPainter &p);
  void paintRolling(QPainter &p);
  void paintResult(QPainter &p);
  // Draws the texts of every occupied cell in the current state (cellTexts).
  void paintCellTexts(QPainter &p);
  void paintCentred(QPainter &p, const QString &text, const QFont &font, const QColor &colour);

  TMovieScreen *FScreen;
  const TState &FState;
  // Per item: the name while rolling and in the result states; per class: its name in a
  // student's and in a head teacher's colour.
  std::vector<TFitText> FRollNames;
  std::vector<TFitText> FResultNames;
  std::vector<TFitText> FBanNames[2];
  QFont FRollFont;
  QFont FResultFont;
  // The bands the texts are centred in, relative to the cell's top: the rolling name's, the
  // class name's and the person's name's of the result.
  // Where t is drawn in cell i: centred in the cell's width and in its band inside the
  // cell's frame: 0 the whole cell (the rolling name), 1 its top 3/8 (the class name) or 2
  // the rest (the person's name).
  QRect placed(const TFitText &t, int i, int band) const;
  // The picture of cell c's class name in the colour of its person, or none.
  const TFitText *banName(const TCellInfo &c) const;
  QPixmap FTeacherIcon;
  QImage FHint[2];
};

class TMovieScreen : public QWidget {
  Q_OBJECT
public:
  // The cells of rc over items, empty; the painter reads state.
  TMovieScreen(TRC rc, const TLiveItems &items, const TInst &inst, const TState &state,
               QWidget *parent);

  TMovieCells &cells() { return FCells; }
  const TMovieCells &cells() const { return FCells; }
  const TLiveItems &items() const { return FItems; }
  const TInst &inst() const { return FInst; }
  TPlbx *plbx() const { return FPlbx; }

  // 图表构建: places the panel at rect (in its parent) and computes the bands, the base font
  // size and the painter's layouts.
  void layOut(const QRect &rect);
  const QList<TTopHeight> &rowBands() const { return FRowArray_TopHeight; }
  const QList<TLeftWidth> &colBands() const { return FColArray_LeftWidth; }
  QRect cellRect(int row, int col) const;
  // Every cell's rectangle, row-major.
  const std::vector<QRect> &cellRects() const { return FCellRects; }
  // f = round(panel height / R / 3), at least 1.
  int baseFontSize() const { return FBaseFont; }
  // The width every name is laid out to: the narrowest column.
  int textWidth() const { return FTextWidth; }

  // Empties every cell and repaints (do空显).
  void clearAll();
  void repaintGrid();

private:
  TMovieCells FCells;
  const TLiveItems &FItems;
  const TInst &FInst;
  QList<TTopHeight> FRowArray_TopHeight;
  QList<TLeftWidth> FColArray_LeftWidth;
  std::vector<QRect> FCellRects;
  int FBaseFont = 1;
  int FTextWidth = 1;
  TPlbx *FPlbx;
};
