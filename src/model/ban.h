#pragma once
// Classes (TBan) and class groups (TBanGroup). The task's base group lists every class in
// class order and owns them; candidate groups (the classes a student may go to) only list
// them and keep their own size totals for the placement.

#include "model/presets.h"
#include "model/student.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class TInst;
class TBzr;
class TSan;

// One slot of a class per subject of the task; it carries no data.
struct TBanMubject {};

class TBan {
public:
  // Builds the class and registers it in the current task: appended to the base group's
  // list and entered in the name dictionary. It does not count in the group's totals yet
  // (TBanGroup::AddItem does that). A name that the name rules refuse (empty, holding ":",
  // starting with "-", too long: foundation/namerules.h), that is registered already or that
  // equals another class's or head teacher's name once A-Z is folded raises, and then
  // nothing is registered. Owned by the base group.
  static TBan *Create(const QString &_Name, int _定额);
  // Unlinks every preset, placement and drawn head teacher that still refers to the class,
  // then leaves the name dictionary. Called by the base group only.
  ~TBan();
  TBan(const TBan &) = delete;
  TBan &operator=(const TBan &) = delete;

  TInst *Inst() const { return FInst; }
  const QString &Name() const { return FName; }
  int 指定班额() const { return F指定班额; }
  // Position in the task's base group, the class index of the engine and the views.
  int Index() const;
  int SN1() const { return Index() + 1; }
  bool Is均额班() const { return F指定班额 == -1; }
  bool Is定额班() const { return F指定班额 != -1; }
  // The task's equal share for an equal-share class, else the specified size.
  double 目标班额() const;

  // The specified size in decimal, empty for an equal-share class.
  QString GetTextOf指定班额() const;
  // The class text: the name, or name ":" size.
  QString GetText() const;
  QJsonValue SaveToJosn() const { return GetText(); }
  void SortListOfTheStudentsBySN();
  // Appends one record per visible placed student, in SettledStudents order.
  void View_录取学生填写(TViewDataSet &ViewDataSet) const;
  void AddSan(TSan *San) { Sans.insert(San); }
  void RemoveSan(TSan *San) { Sans.remove(San); }

  // One entry per subject of the task, kept at the subject count by the subjects' unit.
  QList<TBanMubject> Mubjects;
  // Scatter groups registered with the class.
  QSet<TSan *> Sans;
  T预涉Items<TStudent> 预涉Students;
  T预涉Items<TBzr> 预涉Bzrs;
  // The students placed in the class (the division result), kept by the engine.
  TStudentList SettledStudents;
  // The head teacher drawn for the class.
  TBzr *SettledBzr = nullptr;

private:
  TBan(TInst *inst, const QString &name, int size);
  TInst *FInst;
  QString FName;
  int F指定班额;
};

enum class TBanGroupKind { bgk1, bgkN, bgkAll };

// (name, specified size) of one class; size -1 for an equal-share class.
using TBanPair = std::pair<QString, int>;

class TBanGroup {
public:
  // Builds the task's base group from (name, size) pairs; it becomes the current task's
  // Bans and the first of its groups. When a class cannot be made, everything built is
  // undone, the task is left without base group and the error is raised again.
  static TBanGroup *CreateAsBase(const QList<TBanPair> &PairArray);
  // A candidate group listing the given classes, appended to the current task's groups.
  static TBanGroup *CreateNotAll(const QList<TBan *> &members);
  // Frees the group through its task (which owns every group).
  void Destroy();
  ~TBanGroup();
  TBanGroup(const TBanGroup &) = delete;
  TBanGroup &operator=(const TBanGroup &) = delete;

  TInst *Inst() const { return FInst; }
  int Count() const { return FItems.size(); }
  TBan *Item(int i) const { return FItems.at(i); }
  TBan *operator[](int i) const { return FItems.at(i); }
  const QList<TBan *> &Items() const { return FItems; }
  int IndexOf(const TBan *ban) const { return FItems.indexOf(const_cast<TBan *>(ban)); }
  bool Contains(const TBan *ban) const { return FItems.contains(const_cast<TBan *>(ban)); }

  // Creates a class (registered in the base group's list) and adds it to this group.
  TBan *AddItem(const QString &BanName, int 定额);
  // Adds a class to the group and to its totals.
  void AddItem(TBan *Ban);
  // Takes the class out of the totals; the base group then frees it, any other group
  // only drops it from its list.
  void RemoveItem(TBan *Item);
  void ClearItems();

  // The group is its task's base group (whichever task is current).
  bool IsBase() const;
  TBanGroupKind bgk() const;

  // The class whose name is the text exactly, else the first whose name equals it once A-Z
  // is folded (IndexOfName, foundation/namerules.h).
  bool FindBanIndexByName(const QString &BanName, int &index) const;
  bool FindBanByName(const QString &BanName, TBan *&ABan) const;
  int GetBanIndexByName(const QString &BanName) const;
  TBan *GetBanByName(const QString &BanName) const;

  // The class names joined by ",".
  QString GetText() const;
  QJsonArray SaveToJosnArray() const;

  QList<TBan *> Get定额班中目标班额完成率最小班Array() const;
  QList<TBan *> Get最小均额班Array() const;
  double Calc均额班总体完成率() const;
  double Calc定额班总体完成率() const;

  int FkwingshortlistReferCount = 0;
  QList<TBan *> Bans定额班;
  int F均额班Count = 0;
  int 定额班总额 = 0;
  double 均额班总额Ideal = 0;

private:
  friend class TBan;
  friend class TInst;
  explicit TBanGroup(TInst *inst);
  void addToTotals(TBan *ban);
  void removeFromTotals(TBan *ban);
  void recomputeShare();

  TInst *FInst;
  QList<TBan *> FItems;
  // The base group's classes (empty in a candidate group).
  std::vector<std::unique_ptr<TBan>> FOwned;
};
