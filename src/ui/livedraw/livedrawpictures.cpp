/*
 * Paints the pictures with QPainter, without image files or shared state: each function builds a
 * new pixmap and returns it by value. Layers go on from back to front, so the order of the drawing
 * calls matters. Positions and radii are mostly fractions of the requested size, so the pictures
 * scale with it. Sizes are raised to at least one pixel, because a painter cannot work on a null
 * pixmap.
 */
#include "ui/livedraw/livedrawpictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// A five-pointed star centred at c with outer radius r.
QPainterPath star(QPointF c, double r) {
  QPainterPath path;
  const double inner = r * 0.45;
  // Even points lie on the outer radius, odd ones on the inner, 36 degrees apart. The start at -90
  // degrees points up because y grows downwards. With r = 10 the radii alternate between 10 and
  // 4.5.
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? r : inner;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const QPointF pt(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  return path;
}

QPixmap transparentPixmap(QSize size) {
  QPixmap pm(size);
  // A new pixmap's content is undefined until it is filled.
  pm.fill(Qt::transparent);
  return pm;
}

} // namespace

QPixmap LiveBackground(QSize size) {
  QPixmap pm(size.expandedTo(QSize(1, 1)));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), QSizeF(pm.size()));
  QLinearGradient base(r.topLeft(), r.bottomLeft());
  base.setColorAt(0.0, QColor(3, 16, 58));
  base.setColorAt(0.45, QColor(8, 38, 118));
  base.setColorAt(1.0, QColor(2, 10, 40));
  // The opaque base must come first: it covers the undefined pixels, and the later layers are
  // translucent.
  p.fillRect(r, base);
  // A glow over the middle of the grid.
  QRadialGradient glow(r.center(), std::max(r.width(), r.height()) * 0.6);
  glow.setColorAt(0.0, QColor(40, 110, 230, 110));
  // Same colour with zero alpha, so the glow fades out without a dark rim.
  glow.setColorAt(1.0, QColor(40, 110, 230, 0));
  p.fillRect(r, glow);
  // Fine light rays from the top corners.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    // At width 1000 the left rays meet the bottom edge at 80-100, 130-150 and so on up to 330-350;
    // the right ones mirror them.
    const double spread = r.width() * (0.08 + 0.05 * i);
    QPainterPath left;
    left.moveTo(0, 0);
    left.lineTo(spread, r.height());
    left.lineTo(spread + r.width() * 0.02, r.height());
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(r.width(), 0);
    right.lineTo(r.width() - spread, r.height());
    right.lineTo(r.width() - spread - r.width() * 0.02, r.height());
    right.closeSubpath();
    p.setBrush(QColor(120, 170, 255, 10));
    p.drawPath(left);
    p.drawPath(right);
  }
  // Gold bands at the top and the bottom edge.
  const double band = std::max(2.0, r.height() * 0.006);
  QLinearGradient gold(r.topLeft(), r.topRight());
  gold.setColorAt(0.0, QColor(201, 150, 40, 0));
  gold.setColorAt(0.5, QColor(255, 214, 102));
  gold.setColorAt(1.0, QColor(201, 150, 40, 0));
  p.fillRect(QRectF(0, r.height() * 0.012, r.width(), band), gold);
  // Subtracting the band keeps both margins equal: at height 1000 the bands cover 12-18 and
  // 982-988.
  p.fillRect(QRectF(0, r.height() * 0.988 - band, r.width(), band), gold);
  return pm;
}

QPixmap TeacherIcon(int size) {
  const int s = std::max(1, size);
  QPixmap pm = transparentPixmap(QSize(s, s));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0.5, 0.5, s - 1.0, s - 1.0);
  QRadialGradient g(r.center() - QPointF(s * 0.15, s * 0.15), s * 0.7);
  g.setColorAt(0.0, QColor(255, 240, 160));
  g.setColorAt(0.6, QColor(240, 180, 30));
  g.setColorAt(1.0, QColor(170, 110, 10));
  p.setPen(QPen(QColor(120, 70, 0), std::max(1.0, s / 16.0)));
  p.setBrush(g);
  p.drawEllipse(r);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 20, 20));
  p.drawPath(star(r.center(), s * 0.32));
  return pm;
}

QPixmap BulletinOrnament(QSize size, bool mirrored) {
  QPixmap pm = transparentPixmap(size.expandedTo(QSize(1, 1)));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (mirrored) {
    // Translate before scale, so x becomes width - x; the other order would draw outside the
    // pixmap. At width 100 the large star moves from 55 to 45.
    p.translate(pm.width(), 0);
    p.scale(-1, 1);
  }
  const double w = pm.width();
  const double h = pm.height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 214, 102));
  p.drawPath(star(QPointF(w * 0.55, h * 0.45), std::min(w, h) * 0.38));
  p.setBrush(QColor(255, 236, 170));
  p.drawPath(star(QPointF(w * 0.15, h * 0.18), std::min(w, h) * 0.14));
  p.drawPath(star(QPointF(w * 0.2, h * 0.82), std::min(w, h) * 0.11));
  return pm;
}
