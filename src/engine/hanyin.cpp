/*
 * Supplies the pinyin tables: the lists of initials and finals, row access to the syllables with
 * their characters, and the usual readings as JSON. Initials are written in capitals and finals in
 * small letters, and splitSyllable depends on that alone to find the border between them. The two
 * lists are built on first use and shared by later callers, while the row functions hand out views
 * instead of copies.
 */
#include "engine/hanyin.h"

#include "foundation/kwerror.h"

#include <QJsonObject>

namespace HanYin {

const QStringList &initials() {
  // THanDict uses the positions in this list as its initial numbers and looks the texts up
  // exactly, so their case has to match the syllable table.
  static const QStringList list = {
      QStringLiteral("B"),  QStringLiteral("P"), QStringLiteral("M"),  QStringLiteral("F"),
      QStringLiteral("D"),  QStringLiteral("T"), QStringLiteral("N"),  QStringLiteral("L"),
      QStringLiteral("G"),  QStringLiteral("K"), QStringLiteral("H"),  QStringLiteral("J"),
      QStringLiteral("Q"),  QStringLiteral("X"), QStringLiteral("ZH"), QStringLiteral("CH"),
      QStringLiteral("SH"), QStringLiteral("R"), QStringLiteral("Z"),  QStringLiteral("C"),
      QStringLiteral("S"),  QStringLiteral("Y"), QStringLiteral("W")};
  return list;
}

const QStringList &finals() {
  static const QStringList list = {
      QStringLiteral("a"),    QStringLiteral("o"),    QStringLiteral("e"),   QStringLiteral("i"),
      QStringLiteral("u"),    QStringLiteral("v"),    QStringLiteral("ai"),  QStringLiteral("ei"),
      QStringLiteral("ui"),   QStringLiteral("ao"),   QStringLiteral("ou"),  QStringLiteral("iu"),
      QStringLiteral("ie"),   QStringLiteral("ve"),   QStringLiteral("er"),  QStringLiteral("an"),
      QStringLiteral("en"),   QStringLiteral("in"),   QStringLiteral("un"),  QStringLiteral("vn"),
      QStringLiteral("ang"),  QStringLiteral("eng"),  QStringLiteral("ing"), QStringLiteral("ong"),
      QStringLiteral("uan"),  QStringLiteral("van"),  QStringLiteral("n"),   QStringLiteral("ng"),
      QStringLiteral("iang"), QStringLiteral("ian"),  QStringLiteral("iao"), QStringLiteral("ua"),
      QStringLiteral("ia"),   QStringLiteral("uang"), QStringLiteral("uai"), QStringLiteral("uo"),
      QStringLiteral("iong")};
  return list;
}

int syllableCount() {
  return data::kSyllableCount;
}

static void checkSyllableIndex(int i) {
  if (i < 0 || i >= data::kSyllableCount)
    kwRaise(QStringLiteral("HanYin.syllable(%1)").arg(i));
}

QStringView syllable(int i) {
  // The check has to come before the array access, as a row number below 0 or from kSyllableCount
  // upwards would read outside the table.
  checkSyllableIndex(i);
  return QStringView(data::kSyllables[i].syllable);
}

QStringView characters(int i) {
  checkSyllableIndex(i);
  return QStringView(data::kSyllables[i].characters);
}

std::pair<QStringView, QStringView> splitSyllable(QStringView syllable) {
  // Counts the leading capitals: "ZHang" gives n 2 and splits into "ZH" and "ang", while "an"
  // gives n 0 and an empty initial. Both results are views into the argument's text, which must
  // outlive them.
  qsizetype n = 0;
  while (n < syllable.size() && syllable[n] >= u'A' && syllable[n] <= u'Z')
    ++n;
  return {syllable.left(n), syllable.mid(n)};
}

// Each call builds a new array with one object per row, in table order.
QJsonArray usualReadingsJson() {
  QJsonArray array;
  for (int i = 0; i < data::kUsualCount; ++i) {
    const data::UsualRow &row = data::kUsual[i];
    QJsonObject o;
    o.insert(QStringLiteral("HC"), QString(QChar(row.character)));
    o.insert(QStringLiteral("作姓常用音"), QString::fromUtf16(row.surname));
    o.insert(QStringLiteral("作名常用音"), QString::fromUtf16(row.givenName));
    array.append(o);
  }
  return array;
}

} // namespace HanYin
