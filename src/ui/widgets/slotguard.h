#pragma once
// Exceptions never leave a Qt slot or event handler. Every slot body runs inside
// guardSlot, which hands an exception to the application-wide handler. The default handler
// shows "服务连接失败，请检查网络" for a failure of the service transport
// (SoapTransportError) and drops anything else with a warning in the log; the main window
// installs its own handler while it lives.

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

class QAction;
class QObject;

using ExceptionHandler = std::function<void(QObject *sender, std::exception_ptr error)>;

// Installs handler (empty: the default handler) and gives the previous one.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);
// Hands error to the installed handler. Never throws: an exception of the handler itself
// is dropped with a warning.
void handleException(QObject *sender, std::exception_ptr error) noexcept;
// The default handler.
void defaultExceptionHandler(QObject *sender, std::exception_ptr error);

// Runs body; an exception goes to handleException with sender.
template <class F> void guardSlot(QObject *sender, F &&body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    handleException(sender, std::current_exception());
  }
}

// Runs body and gives its value, or fallback when it throws (the exception goes to
// handleException with sender).
template <class R, class F> R guardCall(QObject *sender, R fallback, F &&body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    handleException(sender, std::current_exception());
  }
  return fallback;
}

// Disables a window or control and the given actions for the life of the scope, and
// re-enables, whatever happens, those that were enabled before (a nested scope leaves the
// outer one's state alone). Objects deleted meanwhile are skipped.
class DisabledScope {
public:
  explicit DisabledScope(QWidget *widget, const QList<QAction *> &actions = {});
  explicit DisabledScope(const QList<QAction *> &actions) : DisabledScope(nullptr, actions) {}
  ~DisabledScope();
  DisabledScope(const DisabledScope &) = delete;
  DisabledScope &operator=(const DisabledScope &) = delete;

private:
  QPointer<QWidget> m_widget;
  bool m_widgetWasEnabled = false;
  QList<std::pair<QPointer<QAction>, bool>> m_actions;
};
