#pragma once
// Category attributes (TKubject): a column of values such as gender whose values are to be
// spread evenly over the classes. Each value that occurs is a TDivisinfo with its students;
// the values that are balanced also have a TDivisitem, which the balance evaluation
// measures. TKubjects is the task's list of attributes, in column order.
//
// A value's students and an attribute's values are in order of first appearance in student
// order: that order fixes the evaluation's items and the result columns, so it is stable.

#include "model/ownedlist.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TInst;
class TStudent;
class TKubject;
class TKubjects;
class TDivisitem;
struct TEVKubject;
class TEVDivisitem;

// One value of an attribute with its students (owned by the attribute).
struct TDivisinfo {
  QString Divistring;         // the value text
  QList<TStudent *> Students; // the students with this value, in student order
  TDivisitem *Obj = nullptr;  // the balanced item, or none

  int StuCount() const { return int(Students.size()); }
  bool Enabled() const { return Obj != nullptr; }
};
using PDivisinfo = TDivisinfo *;

// One balanced value.
class TDivisitem {
public:
  // Links the value and every student of it to the new item and computes the counts.
  TDivisitem(TKubject *kubject, TDivisinfo *divisinfo);
  // Clears the value's and the students' links.
  ~TDivisitem();
  TDivisitem(const TDivisitem &) = delete;
  TDivisitem &operator=(const TDivisitem &) = delete;

  TKubject *Kubject;
  TDivisinfo *Divisinfo;
  int NOA = 0;                // students with the value
  double NOAPercapita = -1;   // NOA / all students of the task; -1 without students
  double SD = -1;             // population SD of the 0/1 indicator; -1 without students
  TEVDivisitem *EV = nullptr; // set and cleared by the balance evaluation
};

// The threshold rule of BuildDIVISs: which values of an attribute are balanced, given each
// value's number of students (values in order; an empty value is no value), the threshold T
// and the number of classes. A value is balanced when T is 0, or when the values hold on
// average at least 2 and T x classes students and the value itself holds more than one and
// at least T x classes.
QList<bool> BalancedDivisValues(const QList<int> &counts, double T, int trackCount);

class TKubject {
public:
  TKubject(TKubjects *collection, const QString &name);
  ~TKubject();
  TKubject(const TKubject &) = delete;
  TKubject &operator=(const TKubject &) = delete;

  TKubjects *Collection;
  QString Name;
  TEVKubject *EV = nullptr; // set and cleared by the balance evaluation

  int Index() const;
  bool Is性别() const { return Name == QStringLiteral("性别"); }
  bool Enabled() const { return !FDivisitems.empty(); }

  // Every value that occurs, in order of first appearance.
  QList<TDivisinfo *> Divisinfos() const;
  // The value with this text (exact, case-sensitive), or nullptr.
  TDivisinfo *FindDivisinfo(const QString &Divistring) const;
  // The balanced values' items, in the order they were enabled.
  QList<TDivisitem *> Divisitems() const;

  // Groups the task's students by their value and decides which values are balanced,
  // with threshold T (the account profile's DivisionThreshold) and the task's class count.
  void BuildDIVISs(double T);
  // Adds a value with its students (linking them to it) and balances it when Enable.
  TDivisinfo *AddDIVIS(const QString &Divistring, const QList<TStudent *> &Students, bool Enable);
  // Makes a value balanced (no change when it already is).
  void doEnableDIVIS(TDivisinfo *info);
  // Removes a value: its item, its students' links and the value itself.
  void RemoveDIVIS(TDivisinfo *info);
  void ClearDIVISs();
  // The length of the longest value text, at least 2 (a column width).
  int GetMaxLengthOfDivistrings() const;

  // The task this attribute belongs to.
  TInst *Inst() const;

private:
  friend class TDivisitem;
  void doDisableDIVIS(TDivisinfo *info);

  std::vector<std::unique_ptr<TDivisinfo>> FDivisinfos;
  QHash<QString, TDivisinfo *> FDivisinfoByText;
  std::vector<std::unique_ptr<TDivisitem>> FDivisitems;
};

class TKubjects : public TOwnedList<TKubject> {
public:
  explicit TKubjects(TInst *inst) : Inst(inst) {}
  ~TKubjects();
  TKubjects(const TKubjects &) = delete;
  TKubjects &operator=(const TKubjects &) = delete;

  TInst *Inst;

  // Creates an attribute, appends it and gives every student of the task an empty value
  // for it.
  TKubject *NewItem(const QString &name);
  // Removes every attribute, last first, with its values and the students' entries.
  void ClearItems();
  // The first attribute whose name equals name, A-Z folded.
  bool FindKubject(const QString &name, TKubject *&k) const;
  // The names joined by ",".
  QString GetText() const;
  // The attributes with at least one balanced value, in list order.
  QList<TKubject *> GetEnableds() const;
  int GetDisabledCount() const;
  // Values over all attributes, and those that are not balanced.
  int CalcK小项总数() const;
  int CalcK小项忽略数() const;
  // Runs BuildDIVISs on every attribute, in list order.
  void BuildDIVISs(double T);
};
