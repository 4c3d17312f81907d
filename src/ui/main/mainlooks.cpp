/*
 * Paints the pictures of the main window with QPainter. An icon request runs once per size: a
 * gradient tile is filled in the command's colour, then the command's sign goes on top in the
 * coordinates of a 64 x 64 grid. The two widgets keep only what their paint handlers read, two
 * colours or an image index, and each setter stores its values and schedules a repaint. The start
 * picture reuses the command icons for its row of steps.
 */
#include "ui/main/mainlooks.h"

#include "ui/widgets/looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// The tile colour of each command.
QColor tileColor(TCommandIcon kind) {
  switch (kind) {
  case TCommandIcon::NewTask:
    return QColor(38, 166, 110);
  case TCommandIcon::OpenTask:
    return QColor(235, 152, 32);
  case TCommandIcon::SaveTask:
    return QColor(46, 122, 214);
  case TCommandIcon::Export:
    return QColor(28, 138, 86);
  case TCommandIcon::Mexpr:
    return QColor(128, 92, 206);
  case TCommandIcon::StudentDivision:
    return QColor(232, 96, 60);
  case TCommandIcon::Adjust:
    return QColor(70, 102, 190);
  case TCommandIcon::TeacherDraw:
    return QColor(206, 72, 128);
  case TCommandIcon::Paike:
    return QColor(22, 152, 172);
  case TCommandIcon::Help:
    return QColor(58, 150, 224);
  case TCommandIcon::Homepage:
    return QColor(36, 128, 196);
  case TCommandIcon::LeaveWord:
    return QColor(240, 138, 36);
  case TCommandIcon::About:
    return QColor(108, 120, 142);
  case TCommandIcon::Contact:
    return QColor(28, 160, 232);
  }
  // Reached only for a value outside the enumeration, since each enumerator returns above. A
  // command added without a case here gets the colour of About, and without a case in paintSign
  // its tile stays blank.
  return QColor(108, 120, 142);
}

// Draws a head of radius r and a shoulder shape below it with the painter's current pen and brush,
// so the caller chooses both first. The figure reaches 3.25 r below the head's centre: with the
// head at y 21 and r 7, the body ends at 43.75 and extends 13.3 to either side.
void person(QPainter &p, QPointF head, double r) {
  p.drawEllipse(head, r, r);
  QPainterPath body;
  const double w = r * 1.9, top = head.y() + r * 1.35, h = r * 1.9;
  body.moveTo(head.x() - w, top + h);
  body.cubicTo(head.x() - w, top - h * 0.2, head.x() + w, top - h * 0.2, head.x() + w, top + h);
  body.closeSubpath();
  p.drawPath(body);
}

// Draws a five-pointed star around c with the current pen and brush. Ten corners at 36 degree
// steps alternate between radius r and 0.45 r. The first lies at -90 degrees, which is straight up
// because y grows downwards.
void star(QPainter &p, QPointF c, double r) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double rr = i % 2 ? r * 0.45 : r;
    const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    // The first corner has to open the path; a lineTo there would add an edge from the origin.
    i ? path.lineTo(pt) : path.moveTo(pt);
  }
  path.closeSubpath();
  p.drawPath(path);
}

// Paints the sign of kind in white on a 64 x 64 grid; tile is the tile colour (for cut-outs).
void paintSign(QPainter &p, TCommandIcon kind, const QColor &tile) {
  const QColor white(255, 255, 255);
  QPen line(white, 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen cut(tile, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Each case starts from a white fill without an outline. The cases change pen and brush as they
  // go and nothing restores them, so the order of calls within a case matters, and so does the
  // painter's state for anything drawn after this function.
  p.setBrush(white);
  p.setPen(Qt::NoPen);
  switch (kind) {
  case TCommandIcon::NewTask: {
    QPainterPath doc;
    doc.moveTo(18, 12);
    doc.lineTo(36, 12);
    doc.lineTo(46, 22);
    doc.lineTo(46, 52);
    doc.lineTo(18, 52);
    doc.closeSubpath();
    p.drawPath(doc);
    // The plus is not a real hole: it is drawn in the flat tile colour over the white sheet, and
    // so are the other cut-outs below.
    p.setPen(cut);
    p.drawLine(QPointF(32, 30), QPointF(32, 44));
    p.drawLine(QPointF(25, 37), QPointF(39, 37));
    p.setPen(Qt::NoPen);
    p.setBrush(tile.lighter(130));
    QPainterPath fold;
    fold.moveTo(36, 12);
    fold.lineTo(36, 22);
    fold.lineTo(46, 22);
    fold.closeSubpath();
    p.drawPath(fold);
    break;
  }
  case TCommandIcon::OpenTask: {
    QPainterPath back;
    back.moveTo(10, 18);
    back.lineTo(26, 18);
    back.lineTo(30, 23);
    back.lineTo(50, 23);
    back.lineTo(50, 48);
    back.lineTo(10, 48);
    back.closeSubpath();
    // The back of the folder is translucent so that the opaque front, painted after it, stands
    // out.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(10, 48);
    front.lineTo(17, 29);
    front.lineTo(56, 29);
    front.lineTo(50, 48);
    front.closeSubpath();
    p.setBrush(white);
    p.drawPath(front);
    break;
  }
  case TCommandIcon::SaveTask: {
    QPainterPath disk;
    disk.moveTo(14, 14);
    disk.lineTo(43, 14);
    disk.lineTo(50, 21);
    disk.lineTo(50, 50);
    disk.lineTo(14, 50);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(21, 14, 20, 11), 1.5, 1.5);
    p.drawRoundedRect(QRectF(20, 33, 24, 13), 2, 2);
    p.setBrush(white);
    p.drawRect(QRectF(34, 16, 4, 7));
    break;
  }
  case TCommandIcon::Export: {
    p.drawRoundedRect(QRectF(10, 12, 30, 40), 3, 3);
    p.setPen(QPen(tile, 2.4));
    for (int y : {22, 31, 40})
      p.drawLine(QPointF(14, y), QPointF(36, y));
    p.drawLine(QPointF(23, 16), QPointF(23, 48));
    // The arrow starts inside the sheet, whose right edge is at x 40, so white on white hides its
    // beginning and it seems to come out of the page.
    p.setPen(line);
    p.drawLine(QPointF(34, 32), QPointF(54, 32));
    p.drawLine(QPointF(46, 24), QPointF(54, 32));
    p.drawLine(QPointF(46, 40), QPointF(54, 32));
    break;
  }
  case TCommandIcon::Mexpr: {
    const double heights[] = {16, 27, 21, 30};
    // The bars share the base line y 50, so each top is 50 minus the height: bar 1 starts at x
    // 22.5 and y 23.
    for (int i = 0; i < 4; ++i)
      p.drawRoundedRect(QRectF(12 + i * 10.5, 50 - heights[i], 7.5, heights[i]), 2, 2);
    p.setPen(QPen(QColor(255, 255, 255, 230), 3, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 28), QPointF(56, 28));
    break;
  }
  case TCommandIcon::StudentDivision: {
    // The two outer figures come first and are translucent; the larger middle one is painted over
    // them and so appears in front.
    p.setBrush(QColor(255, 255, 255, 185));
    person(p, QPointF(19, 25), 5.5);
    person(p, QPointF(45, 25), 5.5);
    p.setBrush(white);
    person(p, QPointF(32, 21), 7);
    p.setPen(QPen(white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 53), QPointF(52, 53));
    break;
  }
  case TCommandIcon::Adjust: {
    p.setPen(line);
    const double knobs[] = {40, 22, 34};
    for (int i = 0; i < 3; ++i)
      p.drawLine(QPointF(12, 18 + i * 14), QPointF(52, 18 + i * 14));
    // The brush is still white here, so each knob is a white disc whose tile-coloured rim
    // separates it from its line. The knobs must follow the lines to cover them.
    p.setPen(QPen(tile, 2.5));
    for (int i = 0; i < 3; ++i)
      p.drawEllipse(QPointF(knobs[i], 18 + i * 14), 5.5, 5.5);
    break;
  }
  case TCommandIcon::TeacherDraw: {
    person(p, QPointF(28, 24), 8);
    // The tile-coloured outline keeps the white star apart from the white figure beside it.
    p.setPen(QPen(tile, 2));
    star(p, QPointF(47, 19), 9);
    break;
  }
  case TCommandIcon::Paike: {
    p.drawRoundedRect(QRectF(12, 14, 40, 38), 5, 5);
    p.setBrush(tile);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        p.drawRoundedRect(QRectF(16.5 + c * 8.5, 27 + r * 7.8, 5.6, 5), 1, 1);
    p.setBrush(white);
    p.setPen(QPen(tile, 2.5));
    p.drawLine(QPointF(12, 23), QPointF(52, 23));
    p.setPen(QPen(white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 9), QPointF(22, 17));
    p.drawLine(QPointF(42, 9), QPointF(42, 17));
    break;
  }
  case TCommandIcon::Help:
  case TCommandIcon::About: {
    QFont f(kSansFamily);
    // The pixel size counts in grid units, because the painter's scale applies to text too: on a
    // 32 pixel icon the letter is 20 pixels high.
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.setPen(white);
    p.drawText(QRectF(0, 2, 64, 60), Qt::AlignCenter,
               kind == TCommandIcon::Help ? QStringLiteral("?") : QStringLiteral("i"));
    break;
  }
  case TCommandIcon::Homepage: {
    QPainterPath house;
    house.moveTo(32, 10);
    house.lineTo(54, 30);
    house.lineTo(48, 30);
    house.lineTo(48, 52);
    house.lineTo(16, 52);
    house.lineTo(16, 30);
    house.lineTo(10, 30);
    house.closeSubpath();
    p.drawPath(house);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(27, 37, 10, 15), 2, 2);
    break;
  }
  case TCommandIcon::LeaveWord: {
    QPainterPath bubble;
    // Balloon and tail form one path. The tail's roots at y 42 and 43 lie inside the balloon,
    // whose lower edge is at 13 + 31 = 44.
    bubble.addRoundedRect(QRectF(9, 13, 46, 31), 9, 9);
    bubble.moveTo(19, 42);
    bubble.lineTo(16, 54);
    bubble.lineTo(30, 43);
    p.drawPath(bubble.simplified());
    p.setBrush(tile);
    for (int i = 0; i < 3; ++i)
      p.drawEllipse(QPointF(22 + i * 10, 28.5), 3.2, 3.2);
    break;
  }
  case TCommandIcon::Contact: {
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // arc runs from 20 to 160 degrees, over the top. The second arc runs from 200 to 310, along
    // the bottom.
    p.drawArc(QRectF(13, 11, 38, 38), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawRoundedRect(QRectF(10, 28, 10, 16), 4, 4);
    p.drawRoundedRect(QRectF(44, 28, 10, 16), 4, 4);
    p.setPen(QPen(white, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(22, 30, 28, 22), 200 * 16, 110 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawEllipse(QPointF(32, 51.5), 3.5, 3);
    break;
  }
  }
}

// Paints one square icon of size pixels. Everything after the scale call uses grid units, so size
// 32 halves each coordinate and stroke width.
QPixmap iconPixmap(TCommandIcon kind, int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content; without this fill the corners outside the rounded tile
  // would show it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  const QColor tile = tileColor(kind);
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, tile.lighter(122));
  g.setColorAt(1, tile.darker(108));
  QPainterPath path;
  path.addRoundedRect(QRectF(2, 2, 60, 60), 15, 15);
  p.fillPath(path, g);
  p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
  p.drawLine(QPointF(14, 3.5), QPointF(50, 3.5));
  paintSign(p, kind, tile);
  return pm;
}

} // namespace

// Each size is painted on its own, so strokes are drawn for that size and not shrunk from a large
// bitmap. Every call paints all seven again; nothing is cached here.
QIcon commandIcon(TCommandIcon kind) {
  QIcon icon;
  for (int size : {16, 20, 24, 32, 40, 48, 64})
    icon.addPixmap(iconPixmap(kind, size));
  return icon;
}

// --- panels ----------------------------------------------------------------------------------

TGradientPanel::TGradientPanel(QWidget *parent) : QWidget(parent) {
  // The style is read once, at construction. Equal colours give a plain panel until setGradient is
  // called.
  const BrandLook &k = brandLook(activeBrandStyle());
  m_top = k.window;
  m_bottom = k.window;
}

void TGradientPanel::setGradient(const QColor &top, const QColor &bottom) {
  m_top = top;
  m_bottom = bottom;
  update();
}

void TGradientPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (m_top == m_bottom) {
    p.fillRect(rect(), m_top);
    return;
  }
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, m_top);
  g.setColorAt(1, m_bottom);
  p.fillRect(rect(), g);
}

// --- start picture ---------------------------------------------------------------------------

TStartPicture::TStartPicture(QWidget *parent) : QWidget(parent) {
  setMinimumSize(200, 160);
}

void TStartPicture::setImageIndex(int index) {
  m_index = index;
  update();
}

void TStartPicture::paintEvent(QPaintEvent *) {
  // The look follows the image index and not the active brand style; any index other than 0
  // selects the second look.
  const BrandLook &k = brandLook(m_index == 0 ? BrandStyle::Luna : BrandStyle::SapphireKamri);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QLinearGradient bg(0, 0, 0, r.height());
  bg.setColorAt(0, QColor(255, 255, 255));
  bg.setColorAt(1, k.button);
  p.fillRect(r, bg);

  // Soft rings in the corners.
  p.setPen(Qt::NoPen);
  QColor ring = k.border;
  ring.setAlpha(55);
  p.setBrush(ring);
  p.drawEllipse(QPointF(r.width() * 0.92, r.height() * 0.08), r.height() * 0.34, r.height() * 0.34);
  ring.setAlpha(35);
  p.setBrush(ring);
  p.drawEllipse(QPointF(r.width() * 0.04, r.height() * 1.0), r.height() * 0.42, r.height() * 0.42);

  // All measures derive from this unit, so the picture scales as a whole and the tighter side
  // decides. At 800 x 460 both quotients are 100: the emblem is 130 wide and starts at y 230 - 155
  // = 75.
  const double unit = std::min(r.width() / 8.0, r.height() / 4.6);
  const double emblem = unit * 1.3;
  const QPointF centre = r.center();
  double y = centre.y() - unit * 1.55;
  // The emblem is requested at twice its drawn size and the source rectangle spans that double
  // size too, so both factors must change together.
  p.drawPixmap(QRectF(centre.x() - emblem / 2, y, emblem, emblem), productEmblem(int(emblem * 2)),
               QRectF(0, 0, emblem * 2, emblem * 2));
  y += emblem + unit * 0.18;

  QFont title(kSansFamily);
  // The lower bound keeps the text legible in a small window; at the minimum size of 200 x 160 the
  // unit is 25 and the title gets 13 pixels.
  title.setPixelSize(std::max(12, int(unit * 0.52)));
  title.setBold(true);
  title.setLetterSpacing(QFont::PercentageSpacing, 112);
  p.setFont(title);
  p.setPen(k.accentDark);
  const double titleH = unit * 0.8;
  p.drawText(QRectF(r.left(), y, r.width(), titleH), Qt::AlignCenter,
             QStringLiteral("分班，从此简单"));
  // From here y is the top of the row of steps, which the loop leaves unchanged. With unit 100 it
  // is 223 + 80 + 25 = 328.
  y += titleH + unit * 0.25;

  // Three steps: import the list, divide, export the result.
  const TCommandIcon steps[] = {TCommandIcon::NewTask, TCommandIcon::StudentDivision,
                                TCommandIcon::Export};
  const QString captions[] = {QStringLiteral("导入名单"), QStringLiteral("自动分班"),
                              QStringLiteral("导出结果")};
  const double iconSize = unit * 0.46;
  const double stepW = unit * 1.7;
  QFont small(kSansFamily);
  small.setPixelSize(std::max(9, int(unit * 0.2)));
  p.setFont(small);
  for (int i = 0; i < 3; ++i) {
    // The middle step sits on the centre line and the others one step width to either side: 230,
    // 400 and 570 for a centre of 400 and unit 100.
    const double cx = centre.x() + (i - 1) * stepW;
    const QRectF ir(cx - iconSize / 2, y, iconSize, iconSize);
    // QIcon may return a smaller pixmap than requested, as the icon has none above 64; drawing
    // into the rectangle stretches it to fit.
    p.drawPixmap(ir.toRect(), commandIcon(steps[i]).pixmap(int(iconSize * 2)));
    // Set in every round, because the connector below leaves its dotted pen in the painter.
    p.setPen(k.text);
    p.drawText(QRectF(cx - stepW / 2, y + iconSize + unit * 0.05, stepW, unit * 0.32),
               Qt::AlignCenter, captions[i]);
    // Only the gaps between steps get a connector. It keeps 0.9 icon widths from both icon
    // centres: with unit 100 the first runs from x 271.4 to 358.6.
    if (i < 2) {
      p.setPen(QPen(k.border, std::max(1.0, unit * 0.03), Qt::DotLine, Qt::RoundCap));
      p.drawLine(QPointF(cx + iconSize * 0.9, y + iconSize / 2),
                 QPointF(cx + stepW - iconSize * 0.9, y + iconSize / 2));
    }
  }
}
