/*
 * Centres windows by their outer frames and lets pending events run during long work.
 */
#include "ui/widgets/windowplacement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void centreOn(QWidget &w, const QWidget *owner) {
  QRect area;
  if (owner && owner->window()->isVisible())
    area = owner->window()->frameGeometry();
  else if (const QScreen *screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  QRect g = w.frameGeometry();
  g.moveCenter(area.center());
  w.move(g.topLeft());
}

void centreOnDesktop(QWidget &w) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  QRect g = w.frameGeometry();
  g.moveCenter(area.center());
  // With a work area 1000 wide from 0 and a window 1200 wide, centring gives a left edge of -100,
  // which is raised to 0.
  w.move(std::max(g.left(), area.left()), std::max(g.top(), area.top()));
}

void breathe() {
  // Posted events and timers run inside this call, so the caller's data must be consistent before
  // it. Input is held back, not discarded.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
