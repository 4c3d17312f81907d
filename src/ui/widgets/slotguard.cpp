/*
 * Turns exceptions caught at slot boundaries into a log line or a message, and disables controls
 * for the length of a scope. handleException() passes the error to the installed handler, or to
 * the default one when the slot is empty. The default handler rethrows the stored exception to
 * sort it by type.
 */
#include "ui/widgets/slotguard.h"

#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "service/soaperror.h"

#include <QAction>
#include <QApplication>
#include <QtDebug>

namespace {
ExceptionHandler &handlerSlot() {
  static ExceptionHandler handler;
  return handler;
}

// Names the sender for the log as class and object name, such as "QPushButton btn_ok"; a null
// sender gives "-".
QString senderName(QObject *sender) {
  if (!sender)
    return QStringLiteral("-");
  const QString name = sender->objectName();
  return QString::fromLatin1(sender->metaObject()->className()) +
         (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}
} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler) {
  ExceptionHandler previous = std::move(handlerSlot());
  handlerSlot() = std::move(handler);
  return previous;
}

void defaultExceptionHandler(QObject *sender, std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined, so it is turned away first.
  if (!error)
    return;
  try {
    // Rethrowing inside the try recovers the concrete type. The catch clauses are tried in order,
    // so the specific service errors must stay ahead of the general ones.
    std::rethrow_exception(error);
  } catch (const SoapTransportError &e) {
    qWarning().noquote() << "service transport failure in" << senderName(sender) << ":"
                         << e.detail();
    prompter().ask(kTransportFailureText, QString(), PromptIcon::None, PromptButtons::Ok);
  } catch (const SoapFaultError &e) {
    // An expired or ended login that was not renewed (the operator declined), or another
    // refusal of the service: the command did not go through, and the operator must know
    // why, in the window that asked.
    if (isSessionOver(e)) {
      qWarning().noquote() << "login not renewed in" << senderName(sender);
      prompter().inform(sessionOverText(e), QStringLiteral("提示"), PromptIcon::Warning);
    } else {
      qWarning().noquote() << "service refusal in" << senderName(sender) << ":" << e.message();
      prompter().inform(e.message(), QStringLiteral("提示"), PromptIcon::Warning);
    }
  } catch (const KwError &e) {
    // From here down the error is logged without telling the operator.
    qWarning().noquote() << "dropped exception in" << senderName(sender) << ":" << e.message();
  } catch (const std::exception &e) {
    qWarning().noquote() << "dropped exception in" << senderName(sender) << ":" << e.what();
  } catch (...) {
    qWarning().noquote() << "dropped unknown exception in" << senderName(sender);
  }
}

// Being noexcept, this would end the program if anything escaped, so the catch below covers a
// failing handler, including a message box that throws.
void handleException(QObject *sender, std::exception_ptr error) noexcept {
  try {
    // A copy: the handler may replace itself.
    const ExceptionHandler handler = handlerSlot();
    if (handler)
      handler(sender, error);
    else
      defaultExceptionHandler(sender, error);
  } catch (...) {
    qWarning("the exception handler itself failed; exception dropped");
  }
}

DisabledScope::DisabledScope(QWidget *widget, const QList<QAction *> &actions) : m_widget(widget) {
  if (widget) {
    m_widgetWasEnabled = !widget->testAttribute(Qt::WA_Disabled);
    widget->setEnabled(false);
  }
  for (QAction *a : actions) {
    if (!a)
      continue;
    // The state is saved before disabling. An action listed twice is saved as enabled, then as
    // disabled; the first entry still restores it.
    m_actions.append({QPointer<QAction>(a), a->isEnabled()});
    a->setEnabled(false);
  }
}

DisabledScope::~DisabledScope() {
  // Undoes the constructor's steps in reverse: actions from last to first, then the widget.
  // Pointers emptied by deletion are skipped.
  for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it)
    if (it->first && it->second)
      it->first->setEnabled(true);
  if (m_widget && m_widgetWasEnabled)
    m_widget->setEnabled(true);
}
