#pragma once
// Small routines shared by the model, the service binding and the windows: the storage tag
// of a task's usage record, unique task names, the text forms of the mark-range basis and
// the balance mode, and the one splitter (and writer) of delimited lists.

#include <QChar>
#include <QString>
#include <QStringList>

// Storage place of a task: '-' not stored, '地' a local file, '网' on the server.
// "@--", "@本地", "@网络"; any other character gives the empty text.
QString StorageTag(QChar storage);

// True with number 1 when existing equals base (A-Z folded); true with n when the text
// before the first "(" equals base and the text between the first "(" and the first ")"
// is the whole number n; false otherwise.
bool ParseNumberedName(const QString &existing, const QString &base, int &number);
// base when number 1 is free among the existing names, else base + "(" + the smallest free
// number of 2 or more + ")".
QString MakeUniqueName(const QStringList &existing, const QString &base);

// Mark-range basis: bounds are marks or rank positions.
enum class TPBStyle { pbs分值, pbs名次 };
// Balance mode of a segment: by counts or by the fitted point value.
enum class TPVStyle { pvs计数, pvs拟值 };

struct TPBStyleHelper {
  // "分值" or "名次", compared exactly; anything else raises "TPBStyleHelper.StrTo".
  static TPBStyle StrTo(const QString &text);
  static QString ToStr(TPBStyle value);
};

struct TPVStyleHelper {
  // "计数" or "拟值", compared exactly; anything else raises "TPVStyleHelper.StrTo".
  static TPVStyle StrTo(const QString &text);
  static QString ToStr(TPVStyle value);
};

// The items of a delimited list. Characters up to U+0020 ("blanks") and the delimiter
// separate items; blanks around an item are dropped; a double-quoted item may hold blanks,
// delimiters and quotes (written doubled, ""); an empty item between two delimiters, before
// the first or after the last one stays an item; an empty or blank text gives no items.
QStringList SplitDelimitedText(const QString &text, QChar delimiter);
// The writer for SplitDelimitedText: items joined by the delimiter, an item that contains
// a blank, the delimiter or a double quote written in double quotes (quotes doubled); a
// list of one empty item gives "\"\"". Reads back item for item.
QString JoinDelimitedText(const QStringList &items, QChar delimiter);
