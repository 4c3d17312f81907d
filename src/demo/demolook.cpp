/*
 * Sets the application's style, reads pictures and control places from the bundled resources, and
 * paints the widgets that the demonstration's windows share. Control starts at applyDemoStyle(),
 * which sets the application font; font() copies that font, and the pointer label and start button
 * take theirs from it when they are built, so the style has to be applied before any window is
 * made. The painted widgets work out their shapes from their own size at each paint and keep no
 * picture between paints.
 */
#include "demo/demolook.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

namespace demolook {

void applyDemoStyle() {
  // When Qt has no such style, create() gives null and the current style stays; the palette and
  // font below are applied all the same.
  if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  // Read after the style is set and then changed in place, so roles not named here keep the
  // application's colours.
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, kWindow);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(226, 230, 238));
  p.setColor(QPalette::Button, QColor(226, 230, 238));
  p.setColor(QPalette::Highlight, kAccent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::WindowText, QColor(27, 33, 43));
  p.setColor(QPalette::ButtonText, QColor(27, 33, 43));
  p.setColor(QPalette::Text, QColor(27, 33, 43));
  const QColor greyed(150, 156, 168);
  // Has to follow the calls above: setColor() without a group writes the disabled group too and
  // would overwrite the grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    p.setColor(QPalette::Disabled, role, greyed);
  QApplication::setPalette(p);
  QFont f(QStringLiteral("Noto Sans CJK SC"), 9);
  // Steers Qt to another sans serif font when the named family is not installed.
  f.setStyleHint(QFont::SansSerif);
  QApplication::setFont(f);
}

QPixmap picture(const QString &name) {
  return QPixmap(QStringLiteral(":/demo/") + name + QStringLiteral(".png"));
}

QIcon icon(const QString &name) {
  return QIcon(QStringLiteral(":/demo/icons/") + name + QStringLiteral(".svg"));
}

QHash<QString, QRect> places(const QString &name) {
  QHash<QString, QRect> out;
  QFile f(QStringLiteral(":/demo/") + name + QStringLiteral(".json"));
  if (!f.open(QIODevice::ReadOnly))
    return out;
  // Malformed JSON gives a null document and so an empty object; the caller gets an empty table,
  // as with a missing file.
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QJsonArray a = it.value().toArray();
    // An entry counts only as an array of exactly four numbers: x, y, width, height. [10, 20, 80,
    // 24] becomes an 80 x 24 rectangle at (10, 20); other lengths are skipped.
    if (a.size() == 4)
      out.insert(it.key(), QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
  }
  return out;
}

QRect placeOr(const QHash<QString, QRect> &places, const QString &key, const QRect &fallback) {
  // A missing key yields a default QRect, which is not valid, so one test covers both an absent
  // place and a stored one with no width or height.
  const QRect r = places.value(key);
  return r.isValid() ? r : fallback;
}

QPixmap emblem(int size) {
  QPixmap pm(size, size);
  // A new pixmap has undefined contents; without this the corners outside the rounded square could
  // show garbage.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, QColor(74, 140, 222));
  g.setColorAt(1, QColor(22, 60, 130));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  const qreal r = size * 0.22;
  p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
  p.setBrush(Qt::white);
  // The drawing uses a grid of 12 units. At size 48 a unit is 4 pixels, so the top bar starts at
  // (10, 9.6) and is 28 wide.
  const qreal u = size / 12.0;
  p.drawRoundedRect(QRectF(2.5 * u, 2.4 * u, 7 * u, 1.1 * u), u * 0.3, u * 0.3);
  for (int i = 0; i < 3; ++i) {
    // The middle bar starts higher but all three end at 9.6 units. At size 48 the tops are 20,
    // 16.8 and 20 and the common foot is 38.4.
    const qreal top = i == 1 ? 4.2 * u : 5.0 * u;
    p.drawRoundedRect(QRectF((2.5 + i * 2.5) * u, top, 2.0 * u, 9.6 * u - top), u * 0.3, u * 0.3);
  }
  return pm;
}

QFont font(int pixels, bool bold) {
  QFont f = QApplication::font();
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

void setVisible(std::initializer_list<QWidget *> widgets, bool visible) {
  for (QWidget *w : widgets)
    w->setVisible(visible);
}

} // namespace demolook

RedFrame::RedFrame(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void RedFrame::surround(const QRect &target) {
  // The margin of 6 holds the 4-pixel stroke and 2 clear pixels. A 60 x 56 target at (200, 15)
  // gets a 72 x 68 frame at (194, 9).
  setGeometry(target.adjusted(-6, -6, 6, 6));
  raise();
}

void RedFrame::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QPen(demolook::kFrameRed, 4));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its line, so insetting by half its width keeps the whole stroke inside the
  // widget instead of clipping its outer half.
  p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
}

PointerLabel::PointerLabel(const QString &text, QWidget *parent, On backdrop)
    : QLabel(text, parent) {
  setFont(demolook::font(15, true));
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  switch (backdrop) {
  case On::DarkPanel:
    setStyleSheet(QStringLiteral("color: rgb(0, 230, 80); background: transparent;"));
    break;
  case On::LightPanel:
    setStyleSheet(QStringLiteral("color: rgb(0, 160, 50); background: transparent;"));
    break;
  case On::Picture:
    setStyleSheet(QStringLiteral("color: rgb(0, 160, 50); background: rgba(255, 255, 255, 230);"
                                 "border-radius: 4px; padding: 0 4px;"));
    break;
  }
  // Comes last because font and padding both change the size; callers read height() right after
  // construction to centre the label.
  adjustSize();
}

StartButton::StartButton(const QString &text, QWidget *parent) : QAbstractButton(parent) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFont(demolook::font(22, true));
}

QSize StartButton::sizeHint() const {
  return QSize(232, 64);
}

void StartButton::enterEvent(QEnterEvent *) {
  m_hover = true;
  update();
}

void StartButton::leaveEvent(QEvent *) {
  m_hover = false;
  update();
}

void StartButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The larger bottom margin leaves room for the shadow, drawn 3 pixels lower. At 232 x 64 the
  // body is 228 x 58 with radius 29.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -4);
  const qreal radius = r.height() / 2;
  // A soft shadow, then the body.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRoundedRect(r.translated(0, 3), radius, radius);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  const bool down = isDown();
  g.setColorAt(0, down      ? QColor(230, 110, 20)
                  : m_hover ? QColor(255, 170, 70)
                            : QColor(255, 150, 50));
  g.setColorAt(1, down      ? QColor(200, 80, 10)
                  : m_hover ? QColor(240, 110, 30)
                            : QColor(228, 92, 20));
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(QRectF(r.left() + 6, r.top() + 3, r.width() - 12, r.height() * 0.42),
                    radius * 0.8, radius * 0.8);
  // The arrow in a white disc at the right end.
  const qreal d = r.height() - 16;
  // At the size hint the disc is 42 wide and starts at x = 180; the text area below ends 4 pixels
  // before it.
  const QRectF disc(r.right() - d - 8, r.top() + 8, d, d);
  p.setBrush(Qt::white);
  p.drawEllipse(disc);
  QPainterPath arrow;
  const QPointF c = disc.center();
  // The corners are uneven so that the triangle's centre of mass, (-0.14 - 0.14 + 0.24) / 3 of d,
  // falls almost on the disc's centre.
  arrow.moveTo(c + QPointF(-d * 0.14, -d * 0.24));
  arrow.lineTo(c + QPointF(d * 0.24, 0));
  arrow.lineTo(c + QPointF(-d * 0.14, d * 0.24));
  arrow.closeSubpath();
  p.setBrush(QColor(228, 92, 20));
  p.drawPath(arrow);
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(QRectF(r.left() + 16, r.top(), disc.left() - r.left() - 20, r.height()),
             Qt::AlignCenter, text());
}

LoginBand::LoginBand(QWidget *parent) : QWidget(parent) {}

void LoginBand::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width(), height());
  g.setColorAt(0, demolook::kPanelTop);
  g.setColorAt(1, demolook::kPanelBottom);
  p.fillRect(rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 28), 10));
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    // Gives diameters 60, 106, 152 and 198 around one centre near the right end; the widget's
    // edges cut off whatever reaches past them.
    const int d = 60 + i * 46;
    p.drawEllipse(QPoint(width() - 40, height() / 2 + 10), d / 2, d / 2);
  }
  const int size = height() - 20;
  p.drawPixmap(12, 10, demolook::emblem(size));
}
