/*
 * Converts between stored text and the values behind it: storage tags, numbered names, two style
 * enums and delimited lists. The functions share no state. MakeUniqueName relies on
 * ParseNumberedName to tell which numbers are in use, and JoinDelimitedText quotes items so that
 * SplitDelimitedText gets the same list back.
 */
#include "service/scunit.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <QSet>

QString StorageTag(QChar storage) {
  if (storage == QLatin1Char('-'))
    return QStringLiteral("@--");
  if (storage == QChar(u'地'))
    return QStringLiteral("@本地");
  if (storage == QChar(u'网'))
    return QStringLiteral("@网络");
  return QString();
}

namespace {

bool readWholeNumber(const QString &s, int &n) {
  try {
    // parseInteger reports bad text by raising, so on failure the assignment does not happen and n
    // keeps its old value.
    n = parseInteger(s);
    return true;
  } catch (const KwError &) {
    return false;
  }
}

} // namespace

bool ParseNumberedName(const QString &existing, const QString &base, int &number) {
  if (sameText(existing, base)) {
    number = 1;
    return true;
  }
  const qsizetype open = existing.indexOf(QLatin1Char('('));
  const qsizetype close = existing.indexOf(QLatin1Char(')'));
  // The second test also covers a missing ")", whose index is -1.
  if (open < 0 || close < open)
    return false;
  if (!sameText(existing.left(open), base))
    return false;
  // For "Test(3)" and base "Test", open is 4 and close is 6, so mid(5, 1) hands over "3".
  return readWholeNumber(existing.mid(open + 1, close - open - 1), number);
}

QString MakeUniqueName(const QStringList &existing, const QString &base) {
  QSet<int> taken;
  for (const QString &name : existing) {
    int n = 0;
    if (ParseNumberedName(name, base, n) && n >= 1)
      taken.insert(n);
  }
  // With "A", "A(2)" and "A(4)" existing for base "A", the set holds 1, 2 and 4 and the result is
  // "A(3)". With "A(2)" alone, 1 is free and "A" itself comes back.
  int n = 1;
  while (taken.contains(n))
    ++n;
  return n == 1 ? base : base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
}

TPBStyle TPBStyleHelper::StrTo(const QString &text) {
  if (text == QStringLiteral("分值"))
    return TPBStyle::pbs分值;
  if (text == QStringLiteral("名次"))
    return TPBStyle::pbs名次;
  kwRaise(QStringLiteral("TPBStyleHelper.StrTo"));
}

QString TPBStyleHelper::ToStr(TPBStyle value) {
  // Any value but pbs分值 reads as "名次", so a third enumerator would need its own branch here.
  return value == TPBStyle::pbs分值 ? QStringLiteral("分值") : QStringLiteral("名次");
}

TPVStyle TPVStyleHelper::StrTo(const QString &text) {
  if (text == QStringLiteral("计数"))
    return TPVStyle::pvs计数;
  if (text == QStringLiteral("拟值"))
    return TPVStyle::pvs拟值;
  kwRaise(QStringLiteral("TPVStyleHelper.StrTo"));
}

QString TPVStyleHelper::ToStr(TPVStyle value) {
  return value == TPVStyle::pvs计数 ? QStringLiteral("计数") : QStringLiteral("拟值");
}

namespace {

bool isBlank(QChar c) {
  return c.unicode() <= 0x20;
}

} // namespace

QStringList SplitDelimitedText(const QString &text, QChar delimiter) {
  const QChar quote = QLatin1Char('"');
  QStringList items;
  const qsizetype n = text.size();
  qsizetype p = 0;
  auto skipBlanks = [&] {
    while (p < n && isBlank(text.at(p)))
      ++p;
  };
  skipBlanks();
  if (p == n)
    return items;
  for (;;) {
    // One item: quoted (up to the closing quote, "" for a quote; an unclosed quote runs to
    // the end) or plain (up to a blank or the delimiter).
    QString item;
    if (p < n && text.at(p) == quote) {
      ++p;
      while (p < n) {
        if (text.at(p) == quote) {
          if (p + 1 < n && text.at(p + 1) == quote) {
            item += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text.at(p++);
      }
    } else {
      const qsizetype start = p;
      // A blank ends a plain item just as the delimiter does, so "a b,c" gives three items.
      // Standing on a delimiter at once gives an empty item, as at the start of ",a".
      while (p < n && !isBlank(text.at(p)) && text.at(p) != delimiter)
        ++p;
      item = text.mid(start, p - start);
    }
    items.append(item);
    skipBlanks();
    if (p == n)
      break;
    // Without a delimiter here, a blank or a closing quote has ended the item and the next one
    // starts at p.
    if (text.at(p) == delimiter) {
      ++p;
      skipBlanks();
      if (p == n) {
        items.append(QString()); // a delimiter after the last item: one empty item
        break;
      }
    }
  }
  return items;
}

QString JoinDelimitedText(const QStringList &items, QChar delimiter) {
  const QChar quote = QLatin1Char('"');
  // Joined plainly, this list would be an empty text, which SplitDelimitedText reads as no items.
  // Two empty items need no quotes, because "," already reads back as two.
  if (items.size() == 1 && items.front().isEmpty())
    return QStringLiteral("\"\"");
  QStringList parts;
  for (const QString &item : items) {
    bool needsQuotes = false;
    for (QChar c : item)
      if (isBlank(c) || c == delimiter || c == quote) {
        needsQuotes = true;
        break;
      }
    if (needsQuotes) {
      QString q = item;
      q.replace(quote, QStringLiteral("\"\""));
      parts.append(quote + q + quote);
    } else {
      parts.append(item);
    }
  }
  return parts.join(delimiter);
}
