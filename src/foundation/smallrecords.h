#pragma once
// Small value types shared across the program: the text table of pasted or imported columns,
// the text list record, the predefined segment definition with its one-line text form, the
// enumerations and subranges shared by several areas with their text conversions, and a few
// conversions between Booleans, signs, case numbers and rank texts.

#include <QChar>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Subranges: a sign -1..1, a flag 0..1, a rank position (-1: no rank).
using TN0P = int;
using T01 = int;
using TOrder = qint16;

// Rows of text cells; columns are addressed by 0-based position. A row shorter than a
// column that is read counts as holding the empty text there.
struct TVarnData {
  QList<QStringList> aa;

  int GetRecCount() const;
  QStringList GetStrArrayOfCol(int col) const;
  QStringList GetStr非空ArrayOfCol(int col) const;
  // Empty cells give valueIfEmpty; a non-empty cell that is not a whole number raises
  // KwError (parseInteger).
  QList<int> GetIntArrayOfCol(int col, int valueIfEmpty) const;
  // Sum of the non-empty cells read as whole numbers (raising as above).
  int GetSumOfIntCol(int col) const;
  int Get某列非空行数(int col) const;
  // One-line summary: per row the mainCol cell, followed by "(" + the non-empty subCols
  // cells joined by "," + ")" when there are any; the rows joined by ","; a non-empty
  // result gets prefix in front, every "%n" (either case) of it replaced by the row count.
  QString GetText(const QString &prefix, int mainCol, const QList<int> &subCols) const;

private:
  QString cell(int row, int col) const;
};

struct TStrArrayRecord {
  QStringList Items;

  static TStrArrayRecord Create() { return {}; }
  void AddItem(const QString &str) { Items.append(str); }
  // Inserts before atIndex; Count() appends.
  void InsertItem(int atIndex, const QString &str);
  int Count() const { return int(Items.size()); }
  // The first item equal to str ignoring the case of A-Z.
  bool Find(const QString &str, int &aIndex) const;
  int IndexOf(const QString &str) const;
  // The first item that starts with str ignoring the case of A-Z.
  bool Find_StartsText(const QString &str, int &aIndex) const;
  int IndexOf_StartsText(const QString &str) const;
  // Replaces the items by the texts of a JSON array, in order; an element that is not a
  // text raises KwError "TStrArrayRecord.JoFNSArrayTo" and leaves the items as they were.
  void JoFNSArrayTo(const QJsonArray &joFNSArray);
};

// One predefined segment definition of the account; one-line form
// Name + "," + 划界模式 + "," + 界定依据 + "," + 均衡模式, records joined by ";".
struct TMexpPreDefinedInfo {
  QString Name;
  QChar 划界模式;
  QString 界定依据;
  QString 均衡模式;

  QString ToFNS() const;
  static QString ToFNS(const TMexpPreDefinedInfo &value);
  // Raises KwError "TMexpPreDefinedInfo.CreateFromFNS" unless the text has exactly four
  // fields, a non-empty second one and a name that is a valid segment title.
  static TMexpPreDefinedInfo CreateFromFNS(const QString &fns);
  static QString ArrayToFNS(const QList<TMexpPreDefinedInfo> &itemAry);
  // The empty text gives no records; raises as CreateFromFNS for any bad record.
  static QList<TMexpPreDefinedInfo> CreateArrayFromFNS(const QString &fns);

  bool operator==(const TMexpPreDefinedInfo &) const = default;
};
using PMexpPreDefinedInfo = const TMexpPreDefinedInfo *;

// A segment title (an operator's title or a predefined definition's name) holds no blank
// (a character up to U+0020), no "|" and no double quote: the segment's text form splits
// at those.
bool IsValidSegmentTitle(const QString &title);

enum class TLoginVerifyMode { lvm手机, lvm帐号 };
enum class TSorSCKind { sckASC, sckDESC };
enum class THV { H, V };
enum class TFormState { fsNewing, fsBrowsing, fsEditing };

struct TLoginVerifyModeHelper {
  // "手机" or "帐号" (A-Z folded); anything else raises "TLoginVerifyModeHelper.StringTo".
  static TLoginVerifyMode StringTo(const QString &text);
  static QString ToString(TLoginVerifyMode value);
};

struct THVHelper {
  // "横" or "纵"; anything else raises "THVHelper.ChCharTo".
  static THV ChCharTo(QChar ch);
  static QChar ToChar(THV value);
  static THV Opposite(THV value);
};

// "0" false, "1" true; anything else raises "Char01ToBoolean".
bool Char01ToBoolean(QChar ch);
T01 BooleanTo01(bool value);
// 0 (false, false), 1 (false, true), 2 (true, false), 3 (true, true).
int BooleanPairCase(bool a, bool b);
// 0 (-1, -1), 1 (-1, +1), 2 (+1, -1), 3 any other pair.
int SignPairCase(TN0P a, TN0P b);
TN0P SignOfInt(qint64 n);
// 0 for zero and NaN.
TN0P SignOfDouble(double x);
// "第?名" for -1, else "第" + rank + "名".
QString OrderToText(TOrder order);
