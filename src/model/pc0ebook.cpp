/*
 * Creates, reads and writes the evaluation weights of a task. Reading sends each weight through
 * readWeight, which supplies the default or raises, so a book is returned only when all its
 * weights are usable. SaveToJosn writes the same keys that CreateFromJosn looks up.
 */
#include "model/pc0ebook.h"

#include "foundation/kwerror.h"

#include <QJsonArray>

#include <cmath>

namespace {
double readWeight(const QJsonValue &v, const QString &key) {
  // Missing and null both mean the standard strength; zero is a valid weight, while a number
  // written as a string raises.
  if (v.isUndefined() || v.isNull())
    return 1.0;
  if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0)
    kwRaise(QStringLiteral("TPC0EBook.CreateFromJosn: 权重“%1”无效").arg(key));
  return v.toDouble();
}
} // namespace

TPC0EBook TPC0EBook::CreateAsNew(int preDefinedCount) {
  TPC0EBook book;
  for (int i = 0; i < preDefinedCount; ++i)
    book.MexpPreDefined.append(1.0);
  return book;
}

TPC0EBook TPC0EBook::CreateFromJosn(const QJsonObject &jo, int preDefinedCount) {
  const QJsonValue pre = jo.value(QStringLiteral("MexpPreDefined"));
  if (!pre.isArray())
    kwRaise(QStringLiteral("TPC0EBook.CreateFromJosn: 缺少“MexpPreDefined”"));
  TPC0EBook book;
  auto weight = [&jo](const char *key) {
    const QString k = QString::fromUtf8(key);
    return readWeight(jo.value(k), k);
  };
  book.Maverage = weight("Maverage");
  book.MextremeHLSides[TMextremeKind::meH] = weight("MextremeH");
  book.MextremeHLSides[TMextremeKind::meL] = weight("MextremeL");
  book.MexpUserDefined = weight("MexpUserDefined");
  book.Divisitem = weight("Divisitem");
  book.San = weight("San");
  const QJsonArray arr = pre.toArray();
  // The task's count decides the length, not the stored array: [0.5, 2] read for three definitions
  // gives 0.5, 2, 1.0, and for one definition just 0.5. The null value passed beyond the end
  // becomes 1.0.
  for (int i = 0; i < preDefinedCount; ++i)
    book.MexpPreDefined.append(
        readWeight(i < arr.size() ? arr.at(i) : QJsonValue(), QStringLiteral("MexpPreDefined")));
  return book;
}

QJsonObject TPC0EBook::SaveToJosn() const {
  QJsonObject jo;
  jo.insert(QStringLiteral("Maverage"), Maverage);
  jo.insert(QStringLiteral("MextremeH"), MextremeHLSides[TMextremeKind::meH]);
  jo.insert(QStringLiteral("MextremeL"), MextremeHLSides[TMextremeKind::meL]);
  QJsonArray pre;
  for (double w : MexpPreDefined)
    pre.append(w);
  // Written even when empty, because reading raises without this array.
  jo.insert(QStringLiteral("MexpPreDefined"), pre);
  jo.insert(QStringLiteral("MexpUserDefined"), MexpUserDefined);
  jo.insert(QStringLiteral("Divisitem"), Divisitem);
  jo.insert(QStringLiteral("San"), San);
  return jo;
}
