#pragma once
// The one exception type of the program for internal consistency failures and refusals
// that must travel up to a caller. Its message is the qualified name of the routine that
// detected the failure ("TGX.GetIndexOf<T>", "TInst.GetBanGroup"), with the looked-up
// value where there is one, or a text meant for the operator.

#include <QString>
#include <stdexcept>

class KwError : public std::runtime_error {
public:
  explicit KwError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &message() const noexcept { return m_message; }

private:
  QString m_message;
};

// Raises a KwError with the given message.
[[noreturn]] inline void kwRaise(const QString &message) {
  throw KwError(message);
}

// Raises "废弃调用 " + name: the routine is kept for its name only.
[[noreturn]] inline void kwObsolete(const QString &name) {
  throw KwError(QStringLiteral("废弃调用 ") + name);
}
