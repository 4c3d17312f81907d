#pragma once
// What the local service "sends to a phone" is a line of its log; tests read it there.

#include <QRegularExpression>
#include <QStringList>

// The password the last account recovery sent to mp, from the service's log lines; empty
// when none was sent.
inline QString recoveredPasswordIn(const QStringList &log, const QString &mp) {
  const QRegularExpression line(QStringLiteral("^SMS to %1 \\(账密找回\\): 新密码 (\\S+)$")
                                    .arg(QRegularExpression::escape(mp)));
  for (qsizetype i = log.size() - 1; i >= 0; --i)
    if (const QRegularExpressionMatch m = line.match(log.at(i)); m.hasMatch())
      return m.captured(1);
  return {};
}
