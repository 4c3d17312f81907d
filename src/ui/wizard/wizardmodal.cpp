/*
 * Passes a wizard dialog to a replaceable process-wide hook, or to its own exec() when none is
 * set.
 */
#include "ui/wizard/wizardmodal.h"

#include <QDialog>

namespace {
WizardModalHook &hook() {
  static WizardModalHook h;
  return h;
}
} // namespace

int wizardExecModal(QDialog &dialog) {
  if (hook())
    return hook()(dialog);
  return dialog.exec();
}

WizardModalHook setWizardModalHook(WizardModalHook h) {
  WizardModalHook previous = std::move(hook());
  hook() = std::move(h);
  return previous;
}
