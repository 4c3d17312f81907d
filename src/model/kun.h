#pragma once
// Same-class bundles (TKun, 同班捆绑): students, twins for example, who must end up wholly in
// one class. A student belongs to at most one bundle; TKuns refuses a student that is in
// another bundle already, or twice in one.

#include "model/ownedlist.h"
#include "model/stuitems.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TInst;
class TStudent;
class TKuns;

class TKun {
public:
  TKun(TKuns *collection, const QString &name, const QList<TStudent *> &students);

  TKuns *Collection;
  QString Name;
  TStuItems Members;

  int Index() const;
  // Every old member leaves, the members are replaced, every new member joins. No member
  // at all is refused (raising, nothing changed): the group could not be read back.
  void ChangeMembers(const QList<TStudent *> &students);
  // name(12,13)
  QString ToFNS() const { return StuGroupFNS(Name, Members); }
  // name(12张三,13张四)
  QString GetText() const { return StuGroupText(Name, Members); }
  // The student indexes of the first and the second member (two-member bundles).
  std::pair<qint16, qint16> GetStuiCouple() const;

  // Every bundle touched by the students lies wholly among them.
  static bool CheckStuArray_若有捆绑则是否完整包含(const QList<TStudent *> &students);

private:
  friend class TKuns;
  void join();
  void leave();
};

// Two student indexes of a two-member bundle.
using TArray01Stui = std::pair<qint16, qint16>;

class TKuns : public TOwnedList<TKun> {
public:
  explicit TKuns(TInst *inst) : Inst(inst) {}
  ~TKuns();
  TKuns(const TKuns &) = delete;
  TKuns &operator=(const TKuns &) = delete;

  TInst *Inst;

  // Creates a bundle, appends it (position -1) or inserts it at the position, and makes
  // every member join. Refuses (raising, nothing changed) a name holding "(" or no member (see
  // CheckStuGroup) and a student given twice or already in a bundle.
  TKun *Add(const QString &name, const QList<TStudent *> &students, int insertPosition = -1);
  // The same with 0-based student indexes.
  TKun *Add(const QString &name, const QList<int> &indexes, int insertPosition = -1);
  // The same from the text form name(n1,n2,...); "TKuns.Add" for a malformed text.
  TKun *Add(const QString &text, int insertPosition = -1);
  // One named bundle per index array; inserted at the position so that they stand in
  // array order. All or nothing. Gives the new bundles in array order.
  QList<TKun *> Adds(const QStringList &names, const QList<QList<int>> &indexArrays,
                     int insertPosition = -1);
  // Every member leaves; the bundle is removed and freed.
  void Remove(TKun *kun);
  void ClearItems();

  // The bundles whose first member's candidate classes are one class (固定死) or more (非定死);
  // size -1 takes every size, else only bundles of exactly that many members.
  QList<TKun *> GetKunArray_Kwing固定死(int size) const;
  QList<TKun *> GetKunArray_Kwing非定死(int size) const;

  // (12张三,13张四),(20王五,31赵六)
  QString GetText() const;
  QJsonArray SaveToJosnArray() const;
  // One bundle per string, in array order; the students must be loaded. All or nothing.
  void LoadFromJosn(const QJsonArray &ja);

private:
  void checkFree(const QList<QList<TStudent *>> &arrays) const;
  TKun *insert(const QString &name, const QList<TStudent *> &students, int insertPosition);
};
