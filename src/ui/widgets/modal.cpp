#include "ui/widgets/modal.h"

#include <QCoreApplication>
#include <QDialog>

namespace {
ModalHook &hookSlot() {
  static ModalHook hook;
  return hook;
}
} // namespace

const ModalHook &modalHook() {
  return hookSlot();
}

ModalHook setModalHook(ModalHook hook) {
  ModalHook previous = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return previous;
}

int execModal(QDialog &dlg) {
  // A copy: the hook may install another one for nested dialogs.
  const ModalHook hook = hookSlot();
  if (!hook)
    return dlg.exec();

  // Shown as exec() would show it (modal, laid out, focus given), but without a loop.
  const Qt::WindowModality modality = dlg.windowModality();
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.setResult(0);
  dlg.show();
  QCoreApplication::processEvents();
  int result = hook(dlg);
  if (dlg.isVisible())
    dlg.done(result);
  else
    result = dlg.result();
  dlg.setWindowModality(modality);
  return result;
}
