/*
 * Converts between texts and integer lists, looks texts up, and computes statistics and random
 * picks over lists of numbers. Conversions from text pass each item through parseInteger, so one
 * bad item raises for the whole list. The averages and deviations share meanOver, whose NaN for an
 * empty list carries through the square roots, whereas IndexOfMax, IndexOfMin and RandomIndexOfMax
 * raise on one.
 */
#include "foundation/kwcommon.h"

#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "foundation/textrules.h"

#include <cmath>
#include <limits>

// --- Splitting and joining ---

QStringList SplitByChar(const QString &text, QChar separator) {
  // Splitting an empty text would give one empty item; here it gives none. Empty items inside a
  // longer text are kept, so "1,,2" raises when read as integers.
  if (text.isEmpty())
    return {};
  return text.split(separator, Qt::KeepEmptyParts);
}

QString JoinWithChar(const QStringList &texts, QChar separator) {
  return texts.join(separator);
}

int parseInteger(const QString &text) {
  qsizetype i = 0;
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative || text.startsWith(QLatin1Char('+')))
    i = 1;
  // An empty text or a lone sign has no digit and is refused.
  bool valid = i < text.size();
  qint64 value = 0;
  for (; valid && i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // The bound is tested before another digit is added, so value stays far within qint64 however
    // long the text is. It allows one more than the int maximum because "-2147483648" is built as
    // a positive number first; the range check below then refuses "2147483648" without the sign.
    valid = c >= u'0' && c <= u'9' && value <= std::numeric_limits<int>::max() + qint64(1);
    value = value * 10 + (c - u'0');
  }
  if (negative)
    value = -value;
  if (!valid || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    kwRaise(QStringLiteral("'%1' 不是有效的整数").arg(text));
  return int(value);
}

TAIntegers SplitToIntArray(const QString &text, QChar separator) {
  return StrArrayToIntArray(SplitByChar(text, separator));
}

QString JoinIntArray(const TAIntegers &values, QChar separator) {
  return JoinWithChar(IntArrayToStrArray(values), separator);
}

TAIntegers StrArrayToIntArray(const QStringList &texts) {
  TAIntegers values;
  values.reserve(texts.size());
  for (const QString &t : texts)
    values.append(parseInteger(t));
  return values;
}

QStringList IntArrayToStrArray(const TAIntegers &values) {
  QStringList texts;
  texts.reserve(values.size());
  for (const int v : values)
    texts.append(QString::number(v));
  return texts;
}

// --- Look-ups ---

bool TryFindText(const QString &text, const QStringList &texts, int &position) {
  // The first match wins; on a miss, position is left untouched.
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (sameText(texts[i], text)) {
      position = int(i);
      return true;
    }
  }
  return false;
}

bool TextInArray(const QString &text, const QStringList &texts) {
  int position;
  return TryFindText(text, texts, position);
}

bool AllTextsInArray(const QStringList &a, const QStringList &b) {
  // Only membership counts: repeats in a need no repeats in b, and an empty a gives true.
  for (const QString &t : a) {
    if (!TextInArray(t, b))
      return false;
  }
  return true;
}

bool AllTextsEmpty(const QStringList &texts) {
  for (const QString &t : texts) {
    if (!t.isEmpty())
      return false;
  }
  return true;
}

TAIntegers CreateIndexArray(int n) {
  TAIntegers result;
  // A negative n gives an empty list, and qMax keeps the reserve from receiving it.
  result.reserve(qMax(n, 0));
  for (int i = 0; i < n; ++i)
    result.append(i);
  return result;
}

// --- Statistics ---

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The mean of f(i) over the positions 0..n-1; NaN for n = 0.
template <typename F> double meanOver(qsizetype n, F f) {
  if (n == 0)
    return notANumber;
  double sum = 0;
  for (qsizetype i = 0; i < n; ++i)
    sum += f(i);
  return sum / double(n);
}

} // namespace

double AverageOf(const TADoubles &values) {
  return meanOver(values.size(), [&](qsizetype i) { return values[i]; });
}

double StdDevOf(const TADoubles &values) {
  const double average = AverageOf(values);
  // Divides by n, not n - 1: for 1 and 3 the average is 2, both squares are 1 and the result is 1.
  return std::sqrt(meanOver(values.size(), [&](qsizetype i) {
    const double d = values[i] - average;
    return d * d;
  }));
}

double RmsDeviationOf(const TADoubles &a, const TADoubles &b) {
  // b may be longer than a; its surplus values are ignored. A shorter b would be read past its
  // end.
  if (b.size() < a.size())
    kwRaise(QStringLiteral("RmsDeviationOf"));
  return std::sqrt(meanOver(a.size(), [&](qsizetype i) {
    const double d = a[i] - b[i];
    return d * d;
  }));
}

double MeanAbsDeviationOf(const TADoubles &values) {
  const double average = AverageOf(values);
  return meanOver(values.size(), [&](qsizetype i) { return std::fabs(values[i] - average); });
}

void MaxValueIndexes(const TADoubles &values, double &maximum, TAIntegers &positions, int &count) {
  basics_detail::extremeIndexes(values, true, maximum, positions);
  count = int(positions.size());
}

namespace {

// The first position of the extreme value: the candidate changes only on a strictly
// better value.
int firstExtreme(const TADoubles &values, bool wantMax, const char *routine) {
  if (values.isEmpty())
    kwRaise(QString::fromLatin1(routine));
  int best = 0;
  for (qsizetype i = 1; i < values.size(); ++i) {
    if (wantMax ? values[i] > values[best] : values[i] < values[best])
      best = int(i);
  }
  return best;
}

} // namespace

int IndexOfMax(const TADoubles &values) {
  return firstExtreme(values, true, "IndexOfMax");
}

int IndexOfMin(const TADoubles &values) {
  return firstExtreme(values, false, "IndexOfMin");
}

// --- Random picks ---

TAIntegers RandomSampleIndexes(int n, int k) {
  if (k < 0 || k > n)
    kwRaise(QStringLiteral("RandomSampleIndexes"));
  // A partial shuffle from the end: each round draws among positions 0 to j and moves the pick to
  // j, which later rounds no longer reach, so no index repeats. With n = 5 and k = 2, drawing 1
  // swaps positions 4 and 1 and yields 1; drawing 1 again, now from 0 to 3, yields the 4 moved
  // there.
  TAIntegers work = CreateIndexArray(n);
  TAIntegers result;
  result.reserve(k);
  for (int t = 0; t < k; ++t) {
    const int j = n - 1 - t;
    const int r = RandomBelow(j + 1);
    work.swapItemsAt(j, r);
    result.append(work[j]);
  }
  return result;
}

int RandomIndexOfMax(const TADoubles &values) {
  if (values.isEmpty())
    kwRaise(QStringLiteral("RandomIndexOfMax"));
  double maximum = 0;
  TAIntegers positions;
  int count = 0;
  MaxValueIndexes(values, maximum, positions, count);
  if (count == 0) // no value equals the maximum: NaN
    kwRaise(QStringLiteral("RandomIndexOfMax"));
  // A single maximum returns without a draw, so only ties use up a random number.
  if (count == 1)
    return positions.first();
  return positions[RandomBelow(count)];
}
