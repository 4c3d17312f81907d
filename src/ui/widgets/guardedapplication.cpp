/*
 * Delivers each event inside guardCall, giving it false as the result for a delivery that throws.
 */
#include "ui/widgets/guardedapplication.h"

#include "ui/widgets/slotguard.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
  return guardCall(receiver, false, [&] { return QApplication::notify(receiver, event); });
}
