#pragma once
// A label that draws its text over a soft shadow and can blink: while blinking, the text
// takes the blink colour for one interval and its own colour for the next.

#include <QColor>
#include <QLabel>
#include <QTimer>

class ShadowLabel : public QLabel {
  Q_OBJECT
public:
  explicit ShadowLabel(const QString &text = QString(), QWidget *parent = nullptr);

  void setTextColor(const QColor &c);
  void setShadowColor(const QColor &c);
  // Starts (interval > 0) or stops blinking.
  void setBlinking(const QColor &blinkColor, int intervalMs);
  bool blinking() const { return m_timer.isActive(); }
  // The colour the text has now.
  QColor currentTextColor() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_text;
  QColor m_shadow;
  QColor m_blink;
  bool m_blinkOn = false;
  QTimer m_timer;
};
