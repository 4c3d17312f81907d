#pragma once
// The look of the demonstration program: its fonts and the "Sapphire Kamri" style, the
// pictures and icons of its resources (resources/demo), and the few widgets its windows
// share: the red frame around the control to press next, the green pointer beside it, and
// the graphics drawn in code (the emblem, the login band, the start button).

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <initializer_list>

class QIcon;

namespace demolook {

inline const QColor kPanelTop(64, 100, 164);
inline const QColor kPanelBottom(22, 48, 98);
inline const QColor kPanelText(255, 255, 255);
inline const QColor kWindow(238, 240, 244);
inline const QColor kAccent(30, 78, 150);
inline const QColor kFrameRed(230, 20, 20);
inline const QColor kPointerGreen(0, 200, 60);

// Fusion with the style's palette and the interface font (Noto Sans CJK SC, so Chinese
// never shows as boxes). Needs the QApplication.
void applyDemoStyle();

// A picture of the resources by its base name ("main-start"); a null pixmap when missing.
QPixmap picture(const QString &name);
// An icon of the resources by its base name ("new"): our SVG drawings.
QIcon icon(const QString &name);
// The places of the controls pictured in picture name (written beside it by ui-shots), by
// key; empty when there are none.
QHash<QString, QRect> places(const QString &name);
// The place of key in places, else fallback.
QRect placeOr(const QHash<QString, QRect> &places, const QString &key, const QRect &fallback);

// The product emblem drawn in code: a rounded square with three bars, size x size.
QPixmap emblem(int size);

// A font of the interface at a pixel size.
QFont font(int pixels, bool bold = false);

// Shows or hides every widget of a step's row.
void setVisible(std::initializer_list<QWidget *> widgets, bool visible);

} // namespace demolook

// The red frame (a 4-pixel red pen) around the control to press next. It lets the mouse
// through, so the control inside stays pressable.
class RedFrame : public QWidget {
public:
  explicit RedFrame(QWidget *parent);
  // Puts the frame around target's geometry (in the parent's coordinates).
  void surround(const QRect &target);

protected:
  void paintEvent(QPaintEvent *) override;
};

// The green "点这儿" pointer beside it: bright on the dark header, deeper on light panels,
// and with a light backing over a picture.
class PointerLabel : public QLabel {
public:
  enum class On { DarkPanel, LightPanel, Picture };
  PointerLabel(const QString &text, QWidget *parent, On backdrop);
};

// A large button drawn in code: rounded, a warm gradient, white text and an arrow.
class StartButton : public QAbstractButton {
public:
  StartButton(const QString &text, QWidget *parent);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;
  void enterEvent(QEnterEvent *) override;
  void leaveEvent(QEvent *) override;

private:
  bool m_hover = false;
};

// The header band of the login form drawn in code: the style's gradient, the emblem and a
// soft pattern of rings.
class LoginBand : public QWidget {
public:
  explicit LoginBand(QWidget *parent);

protected:
  void paintEvent(QPaintEvent *) override;
};
