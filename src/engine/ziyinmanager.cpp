/*
 * Turns the syllable tables round into a list of readings per character, then proposes readings
 * for names from it. The constructor fills both maps, the loader only fills in records that the
 * constructor created, and the name lookup reads both, so the usual readings count for lookups
 * made after the load.
 */
#include "engine/ziyinmanager.h"

#include "engine/hanyin.h"
#include "foundation/kwerror.h"

#include <QJsonObject>

T字音Manager::T字音Manager() {
  for (int j = 0; j < HanYin::syllableCount(); ++j) {
    const QString yin = HanYin::syllable(j).toString();
    for (QChar hc : HanYin::characters(j))
      HC_Yins[hc].append(yin);
  }
  // Needs the finished map: a character's number of readings is known only once every syllable has
  // been visited.
  for (auto it = HC_Yins.cbegin(); it != HC_Yins.cend(); ++it)
    if (it.value().size() > 1)
      多音字_常用音.insert(it.key(), T多音字常用音());
}

void T字音Manager::Load多音字常用音FromJoArray(const QJsonArray &ja) {
  for (const QJsonValue &v : ja) {
    const QJsonObject o = v.toObject();
    const QString hc = o.value(QStringLiteral("HC")).toString();
    auto it = hc.isEmpty() ? 多音字_常用音.end() : 多音字_常用音.find(hc.front());
    if (it == 多音字_常用音.end())
      kwRaise(QStringLiteral("T字音Manager.Load多音字常用音FromJoArray(%1)").arg(hc));
    it->作姓常用音 = o.value(QStringLiteral("作姓常用音")).toString();
    it->作名常用音 = o.value(QStringLiteral("作名常用音")).toString();
  }
}

QString T字音Manager::Get姓名默认读音(const QString &姓名) const {
  QStringList yins;
  for (qsizetype p = 0; p < 姓名.size(); ++p) {
    const QChar hc = 姓名[p];
    const auto found = HC_Yins.constFind(hc);
    if (found == HC_Yins.cend())
      continue;
    QString yin;
    if (found->size() == 1) {
      yin = found->front();
    } else {
      const T多音字常用音 usual = 多音字_常用音.value(hc);
      // A first character without a surname reading falls back to its given-name reading; if that
      // is empty too, the character adds nothing.
      yin = (p == 0 && !usual.作姓常用音.isEmpty()) ? usual.作姓常用音 : usual.作名常用音;
    }
    if (!yin.isEmpty())
      yins.append(yin);
  }
  return yins.join(QLatin1Char(' '));
}

T字音Manager &字音Manager() {
  static T字音Manager manager;
  return manager;
}
