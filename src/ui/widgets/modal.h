#pragma once
// Every modal dialog of the client runs through execModal. In the program it is
// QDialog::exec(); a test (or the end-to-end run) installs a hook that receives the dialog
// once it is shown and answers it without blocking.

#include <functional>

class QDialog;

// Receives the shown dialog and gives its result. The hook may work the dialog like the
// operator (type, click its buttons): when the dialog has closed itself by the time the
// hook returns, the dialog's own result counts; otherwise execModal closes it with the
// hook's value.
using ModalHook = std::function<int(QDialog &)>;

// Runs dlg modally and gives its result (QDialog::Accepted / Rejected, or the button code
// of a message box).
int execModal(QDialog &dlg);

// The installed hook, or an empty function when dialogs block in exec().
const ModalHook &modalHook();
// Installs hook (empty: exec() again) and gives the previous one.
ModalHook setModalHook(ModalHook hook);

// Installs a hook for the life of a scope.
class ModalHookScope {
public:
  explicit ModalHookScope(ModalHook hook) : m_previous(setModalHook(std::move(hook))) {}
  ~ModalHookScope() { setModalHook(std::move(m_previous)); }
  ModalHookScope(const ModalHookScope &) = delete;
  ModalHookScope &operator=(const ModalHookScope &) = delete;

private:
  ModalHook m_previous;
};
