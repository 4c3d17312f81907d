/*
 * Busy scopes nest through one process-wide depth count. Each scope disables its host's actions on
 * entry, and only the destructor that brings the count back to zero has the rules applied, so an
 * inner scope's end leaves the commands off.
 */
#include "ui/main/commandhost.h"

#include "ui/workspace/instudiotab.h"

#include <QAction>
#include <QtDebug>

namespace {
// Busy scopes open now (window thread only).
int gCommandsOffDepth = 0;
} // namespace

TInst *TMainCommandHost::ActiveInst() {
  TInstudioTab *tab = ActiveInstudioTab();
  return tab ? tab->Inst() : nullptr;
}

TCommandsOff::TCommandsOff(TMainCommandHost &host) : m_host(host) {
  ++gCommandsOffDepth;
  for (QAction *a : host.CommandActions())
    if (a)
      a->setEnabled(false);
}

TCommandsOff::~TCommandsOff() {
  if (--gCommandsOffDepth > 0)
    return;
  // An exception leaving a destructor would end the program, so a failure is only logged.
  try {
    m_host.ApplyCommandRules();
  } catch (...) {
    qWarning("the command rules could not be applied after a busy scope");
  }
}
