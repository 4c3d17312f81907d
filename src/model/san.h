#pragma once
// Scatter groups (TSan, 互斥分散): students to be spread over different classes, for
// example students whose names sound alike. A student may be in any number of groups.
// Every class of the task holds an entry for every group (TBan.Sans), a student one for each
// group it joined (TStudent.Sans_); the balance evaluation measures each group per class.

#include "model/ownedlist.h"
#include "model/stuitems.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TInst;
class TStudent;
class TSans;
class TEVSan;

class TSan {
public:
  TSan(TSans *collection, const QString &name, const QList<TStudent *> &students);

  TSans *Collection;
  QString Name;
  TStuItems Members;
  double NOAPercapita = 0; // NOA / all students of the task
  double SD = 0;           // population SD of the member indicator over all students
  TEVSan *EV = nullptr;    // set and cleared by the balance evaluation

  int Index() const;
  int NOA() const { return Members.Count(); }
  // Old members leave, the members are replaced, new members join; the figures are
  // computed again. No member at all is refused (raising, nothing changed).
  void ChangeMembers(const QList<TStudent *> &students);
  QString ToFNS() const { return StuGroupFNS(Name, Members); }
  QString GetText() const { return StuGroupText(Name, Members); }

private:
  friend class TSans;
  void calcFigures();
};

class TSans : public TOwnedList<TSan> {
public:
  explicit TSans(TInst *inst) : Inst(inst) {}
  ~TSans();
  TSans(const TSans &) = delete;
  TSans &operator=(const TSans &) = delete;

  TInst *Inst;

  // Creates a group, appends it (position -1) or inserts it at the position, and registers
  // it with every class and every student of the task (members join). A name holding "("
  // or no member (see CheckStuGroup) and a student given twice are refused.
  TSan *Add(const QString &name, const QList<TStudent *> &students, int insertPosition = -1);
  TSan *Add(const QString &name, const QList<int> &indexes, int insertPosition = -1);
  // From the text form name(n1,n2,...); "TSans.Add" for a malformed text.
  TSan *Add(const QString &text, int insertPosition = -1);
  // One unnamed group per array / one named group per index array, standing in array order
  // at the position. Give the new groups in array order.
  QList<TSan *> Adds(const QList<QList<TStudent *>> &arrays, int insertPosition = -1);
  QList<TSan *> Adds(const QStringList &names, const QList<QList<int>> &indexArrays,
                     int insertPosition = -1);
  // Every student and class drops the group's entry; the group is removed and freed.
  void Remove(TSan *san);
  void ClearItems();

  // The first group whose members are the students as a set.
  bool Find(const QList<TStudent *> &students, TSan *&san) const;
  bool Find(const QList<TStudent *> &students) const;

  // Candidate groups of students whose names sound the same or alike (the same-sound
  // checker over all students' names and readings), without the groups that exist already.
  // Nothing is added.
  QList<QList<TStudent *>> Get可以新增的易混读音组胚胎() const;

  QString GetText() const;
  QJsonArray SaveToJosnArray() const;
  // One group per string, in array order; the students must be loaded. All or nothing.
  void LoadFromJosn(const QJsonArray &ja);

private:
  TSan *insert(const QString &name, const QList<TStudent *> &students, int insertPosition);
  QList<TSan *> addsChecked(const QStringList &names, const QList<QList<TStudent *>> &arrays,
                            int insertPosition);
};
