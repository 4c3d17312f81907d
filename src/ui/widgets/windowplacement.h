#pragma once
// Small helpers for placing windows and for long work on the window thread.

class QWidget;

// Moves w so that it is centred on owner's window, or on the primary screen's work area
// when owner is null or hidden.
void centreOn(QWidget &w, const QWidget *owner);

// Moves w so that it is centred on the primary screen's work area, its top left corner kept
// on the work area when w is the larger (its title bar stays reachable).
void centreOnDesktop(QWidget &w);

// Lets the window system breathe during long work on the window thread: processes the
// pending events (repaints, posted events, timers) but no user input, so that no command
// starts in the middle of the work.
void breathe();
