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

// A text of a cell laid out to fit a box: word-wrapped and centred, its lines at a pitch of
// 1.25 times the font's pixel size, at the largest pixel size from the starting one down at
// which the ink of its unhinted glyphs (what is really painted, measured) fits the box and stays
// within the limits, and drawn once as a picture cropped to that ink. With an outline colour a rim
// too: the ink grown by `margin` pixels every way in that colour, drawn under the text.
struct TFitText {
  QPixmap picture;   // null for an empty text
  QPixmap rim;       // null without an outline; margin pixels larger on every side
  int margin = 0;    // the rim's width
  int pixelSize = 0; // the size it is laid out at
  int inkHeight = 0; // the height of the picture
  int firstLine = 0; // the picture's rows from its top that belong to the first line
  // The picture's size in device-independent pixels.
  QSize size() const { return picture.deviceIndependentSize().toSize(); }
};
struct TFitLimits {
  int maxPixelSize = 1 << 20;
  int maxInkHeight = 1 << 20;
  int margin = 0;
  QColor outline; // invalid: none
};
TFitText FitText(const QString &text, const QFont &font, QSize box, const QColor &colour, qreal dpr,
                 const TFitLimits &limits = {});

// Where a cell's two texts are drawn (the class name, the person's name); a null rectangle
// where the cell shows no such text.
struct TCellTexts {
  QRect rect[2];
  QRect rim[2];                                   // the rims' places, null without
  int firstLine[2] = {0, 0};                      // rows of rect that hold the first line
  int pixelSize[2] = {0, 0};                      // the font's pixel size of each
  const QPixmap *picture[2] = {nullptr, nullptr}; // what is drawn in rect
  const QPixmap *rimPicture[2] = {nullptr, nullptr};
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
  // Where the head-teacher icon of cell i is drawn (also above the cell), null elsewhere.
  QRect iconRect(int i) const;
  // Which parts of the cells' texts are painted (all by default); tests measure the texts'
  // ink against a picture without them.
  enum TextLayers { NoTexts = 0, TextInk = 1, TextRims = 2, AllTexts = 3 };
  void setTextLayers(int layers) { FTextLayers = layers; }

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
  // Per item: the name while rolling; in the result states the name at the largest size
  // that fits, and beside it at the sizes some class name has to keep to (largest first,
  // see resultName); per class: its name in a student's and in a head teacher's colour.
  std::vector<TFitText> FRollNames;
  std::vector<std::vector<TFitText>> FResultNames;
  std::vector<TFitText> FBanNames[2];
  int FTextLayers = AllTexts;
  QFont FRollFont;
  QFont FResultFont;
  // Where t is drawn in cell i: centred in the cell's width and in its band inside the
  // cell's frame: 0 the whole cell (the rolling name), 1 its top half (the class name) or 2
  // the rest (the person's name).
  QRect placed(const TFitText &t, int i, int band) const;
  // The picture of cell c's class name in the colour of its person, or none.
  const TFitText *banName(const TCellInfo &c) const;
  // The picture of cell c's person's name next to class name ban (none: no class): the
  // largest, neither at a larger size nor with higher ink than the class name.
  const TFitText *resultName(const TCellInfo &c, const TFitText *ban) const;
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
