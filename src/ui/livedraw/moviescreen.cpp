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

// The class name's band of a result cell's inner height: the top half; the person's name
// has the rest.
int classBandHeight(int inner) {
  return inner / 2;
}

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

// The dark rim of the texts of a head teacher's cell: yellow on red, over the gold icon.
const QColor kOutline(60, 0, 0);

// The bounding rectangle of what is painted (alpha above zero) in img; null when blank.
QRect inkBounds(const QImage &img) {
  int top = img.height(), bottom = -1, left = img.width(), right = -1;
  for (int y = 0; y < img.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) != 0) {
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The rim of a picture: its alpha grown by r device pixels every way, in colour, on a
// picture r pixels larger on every side.
QImage rimOf(const QImage &ink, int r, const QColor &colour) {
  QImage out(ink.size() + QSize(2 * r, 2 * r), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  for (int y = 0; y < out.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      int alpha = 0;
      for (int sy = std::max(0, y - 2 * r); sy <= std::min(ink.height() - 1, y); ++sy) {
        const auto *src = reinterpret_cast<const QRgb *>(ink.constScanLine(sy));
        for (int sx = std::max(0, x - 2 * r); sx <= std::min(ink.width() - 1, x); ++sx)
          alpha = std::max(alpha, qAlpha(src[sx]));
      }
      line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
    }
  }
  return out;
}

} // namespace

TFitText FitText(const QString &text, const QFont &font, QSize box, const QColor &colour, qreal dpr,
                 const TFitLimits &limits) {
  TFitText out;
  if (text.isEmpty())
    return out;
  box = box.expandedTo(QSize(1, 1));
  const int maxInkH = std::max(1, std::min(box.height(), limits.maxInkHeight));
  // Unhinted: a hinted glyph of a few pixels is grid-fitted up to two rows taller than its
  // size, so that in a small cell it would have to be drawn narrower for the same height.
  QFont f = font;
  f.setHintingPreference(QFont::PreferNoHinting);
  // The text at pixel size px, lines centred in the box's width, painted on room enough for
  // glyphs that reach out of their boxes.
  struct Trial {
    QImage image;
    QRect ink; // device pixels
    int pad = 0;
    qreal pitch = 0;
  };
  const auto paintAt = [&](int px) {
    Trial t;
    f.setPixelSize(px);
    QTextLayout layout(text, f);
    const QSizeF lines = layOutLines(layout, box.width());
    t.pad = px / 2 + 1;
    t.pitch = kLinePitch * px;
    t.image =
        QImage(QSize(box.width() + 2 * t.pad, int(std::ceil(lines.height())) + 2 * t.pad) * dpr,
               QImage::Format_ARGB32_Premultiplied);
    t.image.setDevicePixelRatio(dpr);
    t.image.fill(Qt::transparent);
    QPainter p(&t.image);
    p.setPen(colour);
    layout.draw(&p, QPointF(t.pad, t.pad));
    p.end();
    t.ink = inkBounds(t.image);
    return t;
  };
  const auto fits = [&](const Trial &t) {
    return t.ink.width() <= box.width() * dpr + 0.01 && t.ink.height() <= maxInkH * dpr + 0.01;
  };
  // The largest size that fits: the starting size, else a search below it.
  const int start = std::max(1, std::min(QFontInfo(font).pixelSize(), limits.maxPixelSize));
  int best = start;
  Trial trial = paintAt(start);
  if (!fits(trial)) {
    int lo = 1;
    int hi = start - 1;
    int fitted = 0; // the size of the last trial that fitted, kept in trial
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      Trial t = paintAt(mid);
      if (fits(t)) {
        lo = mid;
        fitted = mid;
        trial = std::move(t);
      } else {
        hi = mid - 1;
      }
    }
    best = lo;
    if (fitted != best)
      trial = paintAt(best);
  }
  out.pixelSize = best;
  if (trial.ink.isNull())
    return out;
  out.inkHeight = int(std::ceil(trial.ink.height() / dpr));
  QImage picture = trial.image.copy(trial.ink);
  picture.setDevicePixelRatio(dpr);
  out.picture = QPixmap::fromImage(picture);
  if (limits.outline.isValid() && limits.margin > 0) {
    out.margin = limits.margin;
    QImage rim = rimOf(picture, int(std::ceil(limits.margin * dpr)), limits.outline);
    rim.setDevicePixelRatio(dpr);
    out.rim = QPixmap::fromImage(rim);
  }
  // The first line's band ends one pitch below the first line's top (the image's pad).
  const int firstEnd = int(std::ceil((trial.pad + trial.pitch) * dpr)) - trial.ink.top();
  out.firstLine = std::clamp(int(std::ceil(firstEnd / dpr)), 0, out.size().height());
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
  // cell; in the result the class name has its top half and the person's name the rest,
  // both at the same size where they fit. A head teacher's texts have the same room and
  // sizes as a student's, their dark rim around them (see paintCellTexts).
  int h = 1;
  if (!FScreen->rowBands().isEmpty())
    h = std::min_element(
            FScreen->rowBands().begin(), FScreen->rowBands().end(),
            [](const TTopHeight &a, const TTopHeight &b) { return a.Height < b.Height; })
            ->Height;
  const int boxWidth = std::max(1, FScreen->textWidth() - 2);
  const int inner = std::max(1, h - 2);
  const QSize classBox(boxWidth, std::max(1, classBandHeight(inner)));
  const QSize nameBox(boxWidth, std::max(1, inner - classBandHeight(inner)));
  TFitLimits rim;
  rim.margin = std::max(1, roundEven(QFontInfo(FResultFont).pixelSize() / 14.0));
  rim.outline = kOutline;
  for (std::vector<TFitText> &names : FBanNames)
    names.clear();
  if (const TBanGroup *bans = FScreen->inst().Bans())
    for (const TBan *ban : bans->Items()) {
      FBanNames[0].push_back(FitText(ban->Name(), FResultFont, classBox, Qt::black, dpr));
      FBanNames[1].push_back(
          FitText(ban->Name(), FResultFont, classBox, QColor(255, 255, 0), dpr, rim));
    }
  // The limits the class names set (pixel size, ink height), per colour.
  std::vector<std::pair<int, int>> classLimits[2];
  for (int k = 0; k < 2; ++k) {
    for (const TFitText &t : FBanNames[k])
      if (!t.picture.isNull())
        classLimits[k].emplace_back(t.pixelSize, t.inkHeight);
    std::sort(classLimits[k].begin(), classLimits[k].end());
    classLimits[k].erase(std::unique(classLimits[k].begin(), classLimits[k].end()),
                         classLimits[k].end());
  }
  const QSize rollBox(boxWidth, inner);
  FRollNames.clear();
  FResultNames.clear();
  FRollNames.reserve(std::size_t(items.count()));
  FResultNames.reserve(std::size_t(items.count()));
  for (const TLiveItem &item : items.items) {
    FRollNames.push_back(FitText(item.name, FRollFont, rollBox, Qt::black, dpr));
    const bool teacher = item.teacher();
    TFitLimits limits = teacher ? rim : TFitLimits();
    std::vector<TFitText> names{FitText(item.name, FResultFont, nameBox, item.text, dpr, limits)};
    // Beside a class name that had to shrink, the name at no larger a size and ink.
    for (const auto &[px, ink] : classLimits[teacher ? 1 : 0]) {
      const bool held = std::any_of(names.begin(), names.end(), [&](const TFitText &t) {
        return t.pixelSize <= px && t.inkHeight <= ink;
      });
      if (held)
        continue;
      limits.maxPixelSize = px;
      limits.maxInkHeight = ink;
      names.push_back(FitText(item.name, FResultFont, nameBox, item.text, dpr, limits));
    }
    std::sort(names.begin(), names.end(), [](const TFitText &a, const TFitText &b) {
      return std::pair(a.pixelSize, a.inkHeight) > std::pair(b.pixelSize, b.inkHeight);
    });
    FResultNames.push_back(std::move(names));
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
  // Icons above the head teachers' cells (under their texts, which have a dark rim).
  for (int i = 0; i < n; ++i) {
    const QRect icon = iconRect(i);
    if (!icon.isNull())
      p.drawPixmap(icon.topLeft(), FTeacherIcon);
  }
  paintCellTexts(p);
}

void TPlbx::paintCellTexts(QPainter &p) {
  const int n = FScreen->cells().cellCount();
  for (int i = 0; i < n; ++i) {
    const TCellTexts t = cellTexts(i);
    // The rims of both texts first, kept inside the cell, so that neither covers the other
    // text's ink.
    if ((FTextLayers & TextRims) && (t.rimPicture[0] || t.rimPicture[1])) {
      p.save();
      p.setClipRect(FScreen->cellRects()[std::size_t(i)]);
      for (int k = 0; k < 2; ++k)
        if (t.rimPicture[k])
          p.drawPixmap(t.rim[k].topLeft(), *t.rimPicture[k]);
      p.restore();
    }
    if (FTextLayers & TextInk)
      for (int k = 0; k < 2; ++k)
        if (t.picture[k])
          p.drawPixmap(t.rect[k].topLeft(), *t.picture[k]);
  }
}

const TFitText *TPlbx::banName(const TCellInfo &c) const {
  const std::vector<TFitText> &names = FBanNames[FScreen->items().items[c.item].teacher() ? 1 : 0];
  return c.ban >= 0 && std::size_t(c.ban) < names.size() ? &names[std::size_t(c.ban)] : nullptr;
}

const TFitText *TPlbx::resultName(const TCellInfo &c, const TFitText *ban) const {
  const std::vector<TFitText> &names = FResultNames[std::size_t(c.item)];
  if (names.empty())
    return nullptr;
  if (ban && !ban->picture.isNull())
    for (const TFitText &t : names)
      if (t.pixelSize <= ban->pixelSize && t.inkHeight <= ban->inkHeight)
        return &t;
  return ban && !ban->picture.isNull() ? &names.back() : &names.front();
}

QRect TPlbx::iconRect(int i) const {
  const TMovieCells &cells = FScreen->cells();
  const TCellInfo &c = cells.cell(i);
  if (c.item < 0 || !FScreen->items().items[c.item].teacher() ||
      (FState != stwaitingok && FState != stlotted))
    return QRect();
  const int C = cells.colCount();
  const TTopHeight &row = FScreen->rowBands()[i / C];
  const TLeftWidth &col = FScreen->colBands()[i % C];
  const QSize s = FTeacherIcon.deviceIndependentSize().toSize();
  return QRect(QPoint(roundEven(col.Left + col.Width / 2.0 - s.width() / 2.0),
                      row.Top - roundEven(s.height() / 3.0)),
               s);
}

QRect TPlbx::placed(const TFitText &t, int i, int band) const {
  const int C = FScreen->cells().colCount();
  const TTopHeight &row = FScreen->rowBands()[i / C];
  const TLeftWidth &col = FScreen->colBands()[i % C];
  const int inner = std::max(1, row.Height - 2);
  int top = 1;
  int height = inner;
  if (band == 1) {
    height = classBandHeight(inner);
  } else if (band == 2) {
    top += classBandHeight(inner);
    height = inner - classBandHeight(inner);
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
      out.firstLine[k] = t->firstLine;
      out.pixelSize[k] = t->pixelSize;
      out.picture[k] = &t->picture;
      if (!t->rim.isNull()) {
        out.rim[k] = out.rect[k].adjusted(-t->margin, -t->margin, t->margin, t->margin);
        out.rimPicture[k] = &t->rim;
      }
    }
  };
  if (FState == stfbing) {
    put(1, &FRollNames[std::size_t(c.item)], 0);
  } else if (FState == stwaitingok || FState == stlotted) {
    const TFitText *ban = banName(c);
    put(0, ban, 1);
    put(1, resultName(c, ban), 2);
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
