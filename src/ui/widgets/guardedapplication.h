#pragma once
// The client's QApplication: an exception that escapes an event handler (a paint, a key
// press, a timer) goes to the application-wide handler (handleException) instead of
// unwinding through the event loop. Slots guard their bodies themselves (guardSlot).

#include <QApplication>

class GuardedApplication : public QApplication {
  Q_OBJECT
public:
  GuardedApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};
