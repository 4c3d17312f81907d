#pragma once
// The built-in pinyin tables: the 23 initials, the 37 finals, the toneless syllables with the
// characters read with each, and the usual surname and given-name readings of polyphonic
// characters. The syllable and usual-reading rows are generated (hanyindata.cpp, written by
// tools/gen_hanyin.py from Unicode's Unihan readings); everything else reads them through here.
//
// A syllable is written as its initial in upper case followed by its final in lower case
// ("ZHang", "Lv"; v stands for u-umlaut, also after J, Q, X and Y); a syllable without an
// initial is all lower case ("an", "ng"); the syllable "M" has no final.

#include <QJsonArray>
#include <QStringList>
#include <QStringView>
#include <utility>

namespace HanYin {

// The initials and the finals, in table order.
const QStringList &initials();
const QStringList &finals();

// The syllables, sorted alphabetically ignoring case; characters(i) is the string of the
// characters read with syllable i (each once, in code point order).
int syllableCount();
QStringView syllable(int i);
QStringView characters(int i);

// Splits a written syllable: the initial is the run of its upper-case letters A-Z, the final
// the rest. Either part may be empty.
std::pair<QStringView, QStringView> splitSyllable(QStringView syllable);

// The usual readings of every polyphonic character of the table, in code point order, in the
// form of the login reply's array "多音字常用音": objects {"HC", "作姓常用音", "作名常用音"}.
// The given-name reading is the character's most customary Mandarin reading; the surname
// reading differs from it only for the surnames that are read otherwise.
QJsonArray usualReadingsJson();

// The generated rows (hanyindata.cpp). Use the functions above.
namespace data {
struct SyllableRow {
  const char16_t *syllable;
  const char16_t *characters;
};
struct UsualRow {
  char16_t character;
  const char16_t *surname;
  const char16_t *givenName;
};
extern const int kSyllableCount;
extern const SyllableRow kSyllables[];
extern const int kUsualCount;
extern const UsualRow kUsual[];
} // namespace data

} // namespace HanYin
