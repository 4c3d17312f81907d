#include "ui/livedraw/moviescreen.h"

#include "model/ban.h"
#include "model/inst.h"
#include "ui/livedraw/livedrawpictures.h"
#include "ui/widgets/looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kFrame(29, 87, 194);
const QColor kRolling(0, 0, 255);
const QColor kHintA(2, 48, 204);
const QColor kHintB(0, 255, 0);

// text laid out centred and word-wrapped to width in font and colour, drawn once: a frame
// then only copies these pictures.
QPixmap textPicture(const QString &text, const QFont &font, int width, const QColor &colour,
                    qreal dpr) {
  if (text.isEmpty())
    return QPixmap();
  QStaticText t(text);
  t.setTextFormat(Qt::PlainText);
  t.setTextWidth(width);
  QTextOption o(Qt::AlignHCenter);
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  t.setTextOption(o);
  t.prepare(QTransform(), font);
  const QSize size(width, std::max(1, int(std::ceil(t.size().height()))));
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(colour);
  p.drawStaticText(QPointF(0, 0), t);
  p.end();
  return QPixmap::fromImage(img);
}

// Draws a text picture centred in the band (left, top, width, height): its height measured
// first, then shifted down by half the spare height.
void drawInBand(QPainter &p, const QPixmap &t, int left, int width, int top, int height,
                int textWidth) {
  if (t.isNull())
    return;
  const int spare = height - int(t.deviceIndependentSize().height());
  p.drawPixmap(left + (width - textWidth) / 2, top + spare / 2, t);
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

} // namespace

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
  const int width = FScreen->textWidth();
  FRollFont = LiveFont(f - 1, false);
  FResultFont = LiveFont(roundEven(f * 0.8), false);
  const TLiveItems &items = FScreen->items();
  const qreal dpr = devicePixelRatioF();
  FRollNames.clear();
  FResultNames.clear();
  FRollNames.reserve(std::size_t(items.count()));
  FResultNames.reserve(std::size_t(items.count()));
  for (const TLiveItem &item : items.items) {
    FRollNames.push_back(textPicture(item.name, FRollFont, width, Qt::black, dpr));
    FResultNames.push_back(textPicture(item.name, FResultFont, width, item.text, dpr));
  }
  for (std::vector<QPixmap> &names : FBanNames)
    names.clear();
  if (const TBanGroup *bans = FScreen->inst().Bans())
    for (const TBan *ban : bans->Items()) {
      FBanNames[0].push_back(textPicture(ban->Name(), FResultFont, width, Qt::black, dpr));
      FBanNames[1].push_back(
          textPicture(ban->Name(), FResultFont, width, QColor(255, 255, 0), dpr));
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
  const int C = cells.colCount();
  const QList<TTopHeight> &rows = FScreen->rowBands();
  const QList<TLeftWidth> &cols = FScreen->colBands();
  const int textWidth = FScreen->textWidth();
  for (int i = 0; i < n; ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.item < 0)
      continue;
    const TTopHeight &row = rows[i / C];
    const TLeftWidth &col = cols[i % C];
    const int h = row.Height;
    drawInBand(p, FRollNames[std::size_t(c.item)], col.Left, col.Width,
               row.Top + roundEven(h / 8.0), roundEven(6.0 * h / 8.0), textWidth);
  }
}

void TPlbx::paintResult(QPainter &p) {
  const TMovieCells &cells = FScreen->cells();
  const std::vector<QRect> &rects = FScreen->cellRects();
  const TLiveItems &items = FScreen->items();
  const int n = cells.cellCount();
  const int C = cells.colCount();
  const QList<TTopHeight> &rows = FScreen->rowBands();
  const QList<TLeftWidth> &cols = FScreen->colBands();
  const int textWidth = FScreen->textWidth();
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
  for (int i = 0; i < n; ++i) {
    const TCellInfo &c = cells.cell(i);
    if (c.item < 0)
      continue;
    const TLiveItem &item = items.items[c.item];
    const TTopHeight &row = rows[i / C];
    const TLeftWidth &col = cols[i % C];
    const int h = row.Height;
    const std::vector<QPixmap> &banNames = FBanNames[item.teacher() ? 1 : 0];
    if (c.ban >= 0 && std::size_t(c.ban) < banNames.size())
      drawInBand(p, banNames[std::size_t(c.ban)], col.Left, col.Width, row.Top,
                 roundEven(5.0 * h / 8.0), textWidth);
    drawInBand(p, FResultNames[std::size_t(c.item)], col.Left, col.Width,
               row.Top + roundEven(3.0 * h / 8.0), roundEven(5.0 * h / 8.0), textWidth);
  }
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
