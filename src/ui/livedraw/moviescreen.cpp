#include "ui/livedraw/moviescreen.h"

#include "model/ban.h"
#include "model/inst.h"
#include "ui/livedraw/livedrawpictures.h"
#include "ui/widgets/looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kFrame(29, 87, 194);
const QColor kRolling(0, 0, 255);
const QColor kHintA(2, 48, 204);
const QColor kHintB(0, 255, 0);

// The pitch of a cell text's lines in pixels per pixel of font size.
constexpr double kLinePitch = 1.25;

// Lays text out in layout, word-wrapped to width and centred, each line's box centred on
// its pitch: the widest line's width and the lines' height.
QSizeF layOutLines(QTextLayout &layout, int width) {
  const qreal pitch = kLinePitch * layout.font().pixelSize();
  QTextOption o(Qt::AlignHCenter);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(o);
  layout.beginLayout();
  qreal widest = 0;
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, lines * pitch + (pitch - line.height()) / 2));
    widest = std::max(widest, line.naturalTextWidth());
    ++lines;
  }
  layout.endLayout();
  return QSizeF(widest, lines * pitch);
}

// text centred and word-wrapped in area, centred vertically, inside a light outline that
// keeps it readable on the blue grid (round joins: smooth at the countdown's sizes too).
void drawCentredText(QPainter &p, const QRect &area, const QString &text, const QFont &font,
                     const QColor &colour) {
  QTextLayout layout(text, font);
  QTextOption o(Qt::AlignHCenter);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(o);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  QPainterPath path;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    path.addText((area.width() - line.naturalTextWidth()) / 2, line.y() + line.ascent(), font,
                 text.mid(line.textStart(), line.textLength()).trimmed());
  }
  path.translate(area.left(), area.top() + (area.height() - height) / 2);
  const qreal r = std::max(1, QFontInfo(font).pixelSize() / 28);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.strokePath(path,
               QPen(QColor(255, 255, 255, 230), 2 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.fillPath(path, colour);
  p.restore();
}

// The class name's band at the top of a cell whose inner height is inner; the person's name
// has the rest.
int classBandHeight(int inner) {
  return 3 * inner / 8;
}

} // namespace

TFitText FitText(const QString &text, const QFont &font, QSize box, const QColor &colour,
                 qreal dpr) {
  TFitText out;
  if (text.isEmpty())
    return out;
  box = box.expandedTo(QSize(1, 1));
  QFont f = font;
  const auto fitsAt = [&](int pixels) {
    f.setPixelSize(pixels);
    QTextLayout layout(text, f);
    const QSizeF lines = layOutLines(layout, box.width());
    return lines.width() <= box.width() && lines.height() <= box.height();
  };
  // The largest size that fits: the starting size, else a search below it (one line at
  // least has to fit the height).
  const int start = std::max(1, QFontInfo(font).pixelSize());
  int best = start;
  if (!fitsAt(start)) {
    int lo = 1;
    int hi = std::clamp(int(box.height() / kLinePitch), 1, start - 1);
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (fitsAt(mid))
        lo = mid;
      else
        hi = mid - 1;
    }
    best = lo;
  }
  f.setPixelSize(best);
  QTextLayout layout(text, f);
  out.text = layOutLines(layout, box.width());
  const QSize size(box.width(), std::clamp(int(std::ceil(out.text.height())), 1, box.height()));
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setPen(colour);
  layout.draw(&p, QPointF(0, 0));
  p.end();
  out.picture = QPixmap::fromImage(img);
  return out;
}

QFont LiveFont(double points, bool bold) {
  QFont f(mappedFontFamily(QStringLiteral("微软雅黑")));
  f.setPointSizeF(std::max(1.0, points));
  f.setBold(bold);
  return f;
}

TPlbx::TPlbx(TMovieScreen *screen, const TState &state)
    : QWidget(screen), FScreen(screen), FState(state) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void TPlbx::prepare() {
  const int f = FScreen->baseFontSize();
  FRollFont = LiveFont(f - 1, false);
  FResultFont = LiveFont(roundEven(f * 0.8), false);
  const TLiveItems &items = FScreen->items();
  const qreal dpr = devicePixelRatioF();
  // Every text fits a box that fits every cell inside its frame: the narrowest column's
  // width and the lowest row's height, less the frame. Rolling, the name has the whole
  // cell; in the result the class name has its top 3/8 and the person's name the rest.
  int h = 1;
  if (!FScreen->rowBands().isEmpty())
    h = std::min_element(
            FScreen->rowBands().begin(), FScreen->rowBands().end(),
            [](const TTopHeight &a, const TTopHeight &b) { return a.Height < b.Height; })
            ->Height;
  const int boxWidth = std::max(1, FScreen->textWidth() - 2);
  const int inner = std::max(1, h - 2);
  const int classBox = std::max(1, classBandHeight(inner));
  for (std::vector<TFitText> &names : FBanNames)
    names.clear();
  if (const TBanGroup *bans = FScreen->inst().Bans())
    for (const TBan *ban : bans->Items()) {
      const QSize box(boxWidth, classBox);
      FBanNames[0].push_back(FitText(ban->Name(), FResultFont, box, Qt::black, dpr));
      FBanNames[1].push_back(FitText(ban->Name(), FResultFont, box, QColor(255, 255, 0), dpr));
    }
  const QSize rollBox(boxWidth, inner);
  const QSize nameBox(boxWidth, std::max(1, inner - classBox));
  FRollNames.clear();
  FResultNames.clear();
  FRollNames.reserve(std::size_t(items.count()));
  FResultNames.reserve(std::size_t(items.count()));
  for (const TLiveItem &item : items.items) {
    FRollNames.push_back(FitText(item.name, FRollFont, rollBox, Qt::black, dpr));
    FResultNames.push_back(FitText(item.name, FResultFont, nameBox, item.text, dpr));
  }
  const QList<TTopHeight> &rows = FScreen->rowBands();
  const int icon = rows.isEmpty() ? 1 : std::max(1, roundEven(0.6 * rows.first().Height));
  FTeacherIcon = TeacherIcon(icon);
  // The hint in its two colours, drawn once.
  const QColor hintColours[2] = {kHintA, kHintB};
  for (int i = 0; i < 2; ++i) {
    FHint[i] = QImage(size().expandedTo(QSize(1, 1)) * dpr, QImage::Format_ARGB32_Premultiplied);
    FHint[i].setDevicePixelRatio(dpr);
    FHint[i].fill(Qt::transparent);
    QPainter hp(&FHint[i]);
    hp.setRenderHint(QPainter::TextAntialiasing);
    drawCentredText(hp, rect(), QStringLiteral("点击下方按钮停止滚动"), LiveFont(60, true),
                    hintColours[i]);
  }
}

void TPlbx::paintEvent(QPaintEvent *) {
  QPainter p(this);
  switch (FState) {
  case stbefore:
    paintFrames(p);
    break;
  case st321:
    paintFrames(p);
    paintCentred(p, QString::number(FInt321), LiveFont(FFontSize321, true), Qt::red);
    break;
  case stfbing:
    paintRolling(p);
    break;
  case stwaitingok:
    paintResult(p);
    p.drawImage(0, 0, FHint[FBlinkState == 0 ? 0 : 1]);
    break;
  case stlotted:
    paintResult(p);
    break;
  }
}

void TPlbx::paintFrames(QPainter &p) {
  p.setPen(QPen(kFrame, 1));
  p.setBrush(Qt::NoBrush);
  for (const QRect &r : FScreen->cellRects())
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TPlbx::paintRolling(QPainter &p) {
  const TMovieCells &cells = FScreen->cells();
  const std::vector<QRect> &rects = FScreen->cellRects();
  const int n = cells.cellCount();
  for (int i = 0; i < n; ++i)
    if (!cells.cell(i).empty())
      p.fillRect(rects[std::size_t(i)], kRolling);
  paintFrames(p);
  paintCellTexts(p);
}

void TPlbx::paintResult(QPainter &p) {
  const TMovieCells &cells = FScreen->cells();
  const std::vector<QRect> &rects = FScreen->cellRects();
  const TLiveItems &items = FScreen->items();
  const int n = cells.cellCount();
  const int C = cells.colCount();
  const QList<TTopHeight> &rows = FScreen->rowBands();
  const QList<TLeftWidth> &cols = FScreen->colBands();
  // Frames of the empty cells, then fill and frame of each occupied cell.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kFrame, 1));
  for (int i = 0; i < n; ++i)
    if (cells.cell(i).item < 0)
      p.drawRect(rects[std::size_t(i)].adjusted(0, 0, -1, -1));
  for (int i = 0; i < n; ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.item < 0)
      continue;
    const TLiveItem &item = items.items[c.item];
    const QRect &r = rects[std::size_t(i)];
    p.fillRect(r, item.fill);
    p.setPen(QPen(item.frame, 1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // Icons above the head teachers' cells.
  const int iconW = FTeacherIcon.width();
  const int iconH = FTeacherIcon.height();
  for (int i = 0; i < n; ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.item < 0 || !items.items[c.item].teacher())
      continue;
    const TTopHeight &row = rows[i / C];
    const TLeftWidth &col = cols[i % C];
    p.drawPixmap(roundEven(col.Left + col.Width / 2.0 - iconW / 2.0),
                 row.Top - roundEven(iconH / 3.0), FTeacherIcon);
  }
  paintCellTexts(p);
}

void TPlbx::paintCellTexts(QPainter &p) {
  const int n = FScreen->cells().cellCount();
  for (int i = 0; i < n; ++i) {
    const TCellTexts t = cellTexts(i);
    for (int k = 0; k < 2; ++k)
      if (t.picture[k])
        p.drawPixmap(t.rect[k].topLeft(), *t.picture[k]);
  }
}

const TFitText *TPlbx::banName(const TCellInfo &c) const {
  const std::vector<TFitText> &names = FBanNames[FScreen->items().items[c.item].teacher() ? 1 : 0];
  return c.ban >= 0 && std::size_t(c.ban) < names.size() ? &names[std::size_t(c.ban)] : nullptr;
}

QRect TPlbx::placed(const TFitText &t, int i, int band) const {
  const int C = FScreen->cells().colCount();
  const TTopHeight &row = FScreen->rowBands()[i / C];
  const TLeftWidth &col = FScreen->colBands()[i % C];
  const int inner = std::max(1, row.Height - 2);
  const int classHeight = classBandHeight(inner);
  int top = 1;
  int height = inner;
  if (band == 1) {
    height = classHeight;
  } else if (band == 2) {
    top += classHeight;
    height = inner - classHeight;
  }
  const QSize s = t.size();
  return QRect(col.Left + (col.Width - s.width()) / 2, row.Top + top + (height - s.height()) / 2,
               s.width(), s.height());
}

TCellTexts TPlbx::cellTexts(int i) const {
  TCellTexts out;
  const TCellInfo &c = FScreen->cells().cell(i);
  if (c.item < 0)
    return out;
  const auto put = [&](int k, const TFitText *t, int band) {
    if (t && !t->picture.isNull()) {
      out.rect[k] = placed(*t, i, band);
      out.text[k] = t->text;
      out.picture[k] = &t->picture;
    }
  };
  if (FState == stfbing) {
    put(1, &FRollNames[std::size_t(c.item)], 0);
  } else if (FState == stwaitingok || FState == stlotted) {
    put(0, banName(c), 1);
    put(1, &FResultNames[std::size_t(c.item)], 2);
  }
  return out;
}

void TPlbx::paintCentred(QPainter &p, const QString &text, const QFont &font,
                         const QColor &colour) {
  drawCentredText(p, rect(), text, font, colour);
}

TMovieScreen::TMovieScreen(TRC rc, const TLiveItems &items, const TInst &inst, const TState &state,
                           QWidget *parent)
    : QWidget(parent), FCells(rc, items), FItems(items), FInst(inst),
      FPlbx(new TPlbx(this, state)) {}

void TMovieScreen::layOut(const QRect &rect) {
  setGeometry(rect);
  FRowArray_TopHeight = LiveGridRowBands(rect.height(), FCells.rowCount());
  FColArray_LeftWidth = LiveGridColBands(rect.width(), FCells.colCount());
  FCellRects.clear();
  FCellRects.reserve(std::size_t(FCells.cellCount()));
  for (const TTopHeight &r : FRowArray_TopHeight)
    for (const TLeftWidth &c : FColArray_LeftWidth)
      FCellRects.emplace_back(c.Left, r.Top, c.Width, r.Height);
  FBaseFont = std::max(1, roundEven(double(rect.height()) / std::max(1, FCells.rowCount()) / 3));
  FTextWidth = 1;
  if (!FColArray_LeftWidth.isEmpty())
    FTextWidth = std::max(
        1,
        std::min_element(FColArray_LeftWidth.begin(), FColArray_LeftWidth.end(),
                         [](const TLeftWidth &a, const TLeftWidth &b) { return a.Width < b.Width; })
            ->Width);
  FPlbx->setGeometry(0, 0, rect.width(), rect.height());
  FPlbx->prepare();
  FPlbx->update();
}

QRect TMovieScreen::cellRect(int row, int col) const {
  return FCellRects[std::size_t(row * FCells.colCount() + col)];
}

void TMovieScreen::clearAll() {
  FCells.emptyAll();
  repaintGrid();
}

void TMovieScreen::repaintGrid() {
  FPlbx->update();
}
