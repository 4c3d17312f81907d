/*
 * Paints the label text twice, shadow first, and picks the text colour from a flag that a timer
 * flips while blinking.
 */
#include "ui/widgets/shadowlabel.h"

#include <QPainter>
#include <QStyle>

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent), m_text(palette().color(QPalette::WindowText)), m_shadow(0, 0, 0, 70) {
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_blinkOn = !m_blinkOn;
    update();
  });
}

void ShadowLabel::setTextColor(const QColor &c) {
  m_text = c;
  update();
}

void ShadowLabel::setShadowColor(const QColor &c) {
  m_shadow = c;
  update();
}

void ShadowLabel::setBlinking(const QColor &blinkColor, int intervalMs) {
  m_blink = blinkColor;
  // Blinking begins in the blink colour at once; an interval of 0 or less returns to the text
  // colour.
  m_blinkOn = intervalMs > 0;
  if (intervalMs > 0)
    m_timer.start(intervalMs);
  else
    m_timer.stop();
  update();
}

QColor ShadowLabel::currentTextColor() const {
  return m_blinkOn && m_timer.isActive() ? m_blink : m_text;
}

void ShadowLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setFont(font());
  // The extra pixel taken off right and bottom leaves room for the shadow, which is shifted by
  // 1,1: a 100-pixel width gives 99 for the text.
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin() - 1, -margin() - 1);
  int flags = int(alignment());
  if (wordWrap())
    flags |= Qt::TextWordWrap;
  p.setPen(m_shadow);
  p.drawText(r.translated(1, 1), flags, text());
  p.setPen(currentTextColor());
  p.drawText(r, flags, text());
}
