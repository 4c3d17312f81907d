#pragma once
// The member list of a same-class bundle or a scatter group (TStuItems): students, always in
// ascending student order. Also the text form that both kinds of group share:
// name "(" SN1 numbers joined by "," ")", for example 双胞胎(12,13).

#include "foundation/namerules.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class TInst;
class TStudent;

class TStuItems {
public:
  TStuItems() = default;
  explicit TStuItems(const QList<TStudent *> &students) { Sets(students); }

  // Clears the list and inserts each student.
  void Sets(const QList<TStudent *> &students);
  // Inserts a student before the first member with a greater index; gives its position.
  int Add(TStudent *student);
  void Clear() { FItems.clear(); }

  int Count() const { return int(FItems.size()); }
  TStudent *Item(int i) const { return FItems.at(i); }
  TStudent *operator[](int i) const { return FItems.at(i); }
  const QList<TStudent *> &Items() const { return FItems; }
  bool Contains(const TStudent *s) const { return FItems.contains(const_cast<TStudent *>(s)); }
  QList<TStudent *>::const_iterator begin() const { return FItems.cbegin(); }
  QList<TStudent *>::const_iterator end() const { return FItems.cend(); }

  // The array holds as many students as the list and every member (the same set).
  bool CheckIsEqualTo(const QList<TStudent *> &students) const;
  // The members' SN1 numbers joined by ",".
  QString ToFNS() const;
  // The members' SN1Xingming texts joined by ",".
  QString ToSS_SN1XM() const;

private:
  QList<TStudent *> FItems;
};

// One group read from its text form: the name and the members, sorted.
struct TStuGroupText {
  QString Name;
  QList<TStudent *> Students;
};

// Reads name(n1,n2,...) against the students of inst. A malformed text raises errorName
// ("TKuns.Add" / "TSans.Add"); a member that is not a decimal SN1 of the task, or one given
// twice, raises a message for the operator. Nothing is changed.
TStuGroupText ReadStuGroupText(const TInst *inst, const QString &text, const QString &errorName);

// Refuses (raising a message for the operator) a group that could not be read back from its
// text form: a name the name rules refuse (holding "(", too long: foundation/namerules.h)
// or no member at all ("组()"). kind is TNameKind::Kun or TNameKind::San.
void CheckStuGroup(TNameKind kind, const QString &name, const QList<TStudent *> &students);

// The text form of a group: name + "(" + members' SN1 numbers + ")".
QString StuGroupFNS(const QString &name, const TStuItems &members);
// The display form: name + "(" + members' SN1Xingming texts + ")".
QString StuGroupText(const QString &name, const TStuItems &members);

// The text forms of a task document's "Kuns" or "Sans", read in order; the first bad one
// raises (see ReadStuGroupText) before anything is built.
QList<TStuGroupText> ReadStuGroupTexts(const TInst *inst, const QJsonArray &ja,
                                       const QString &errorName);

// The list display form of groups: (12张三,13张四),(20王五,31赵六) (names left out).
template <class G> QString StuGroupsText(const QList<G *> &groups) {
  QStringList parts;
  for (const G *g : groups)
    parts.append(StuGroupText(QString(), g->Members));
  return parts.join(QLatin1Char(','));
}

// The groups' text forms as a JSON array of strings, in list order.
template <class G> QJsonArray StuGroupsJson(const QList<G *> &groups) {
  QJsonArray ja;
  for (const G *g : groups)
    ja.append(g->ToFNS());
  return ja;
}

// 0-based student indexes to the students of inst; raises errorName for an index outside.
QList<TStudent *> StudentsAtIndexes(const TInst *inst, const QList<int> &indexes,
                                    const QString &errorName);
