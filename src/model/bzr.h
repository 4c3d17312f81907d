#pragma once
// Head teachers (TBzr), drawn one per class under their own presets, and the task's list
// of them (TBzrs), which holds none or exactly one per class.

#include "model/presets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TInst;
class TBan;
class TStudent;

class TBzr {
public:
  // Builds a head teacher of the current task: checks the name (refused by the name rules,
  // registered already, or equal to a class's or head teacher's name once A-Z is folded,
  // raises), then registers
  // it in Bzrs and the name dictionary, links each class preset on both sides and settles
  // it into _SettledBan (a class that holds another head teacher already raises). Nothing
  // stays registered when it raises.
  static TBzr *Create(const QString &_Name, TBan *_SettledBan,
                      const QList<T预涉Pair<TBan>> &_预涉Bans);
  // The class by name (empty: none) and the class presets from a class text.
  static TBzr *Create(const QString &_Name, const QString &_SettledBanName,
                      const QString &_Text预涉Bans);
  // "Name", "SettledBan" and "预涉Bans" (absent: empty).
  static TBzr *CreateFromJosn(const QJsonObject &jo);
  // Unsettles, removes every preset on both sides and leaves the name dictionary.
  ~TBzr();
  TBzr(const TBzr &) = delete;
  TBzr &operator=(const TBzr &) = delete;

  QJsonObject SaveToJosn() const;
  TInst *Inst() const { return FInst; }
  const QString &Name() const { return FName; }
  int Index() const;

  void doSettle(TBan *_Ban);
  void udSettle();
  // The name, with "(" class presets ")" when it has any.
  QString GetString() const;

  // Presets (both sides of each link are kept in step).
  void 预涉BanAdd(TBan *ban, T负正 fz);
  void 预涉BanRemove(TBan *Ban);
  void 预涉StudentAdd(TStudent *student, T负正 fz, bool 对方联动);
  void 预涉StudentRemove(TStudent *Student, bool 对方联动);
  // Parses a head-teacher preset text (students by SN1Xingming, classes) and applies it;
  // raises "TBzr.预涉Get" when it does not parse.
  void 预涉Get(const QString &Text);
  void 预涉Get(const QList<T预涉Pair<TStudent>> &stuAry, const QList<T预涉Pair<TBan>> &banAry);
  void 预涉Clear();
  // The class text, then "," and the student text when it has both.
  QString GetTextOf预涉() const;

  // Trial-draw backups.
  void 预涉BackupAndthenClear();
  void 预涉Restore();
  void SettledBanBackupAndthenUdSettle();
  void SettledBanRestore();

  T预涉Items<TStudent> 预涉Students;
  T预涉Items<TBan> 预涉Bans;
  QString 预涉TextBak;
  TBan *SettledBan = nullptr;
  TBan *SettledBanBak = nullptr;

private:
  TBzr(TInst *inst, const QString &name);
  TInst *FInst;
  QString FName;
};

class TBzrs {
public:
  explicit TBzrs(TInst *inst) : FInst(inst) {}
  ~TBzrs();
  TBzrs(const TBzrs &) = delete;
  TBzrs &operator=(const TBzrs &) = delete;

  int Count() const { return FItems.size(); }
  TBzr *Item(int i) const { return FItems.at(i); }
  TBzr *operator[](int i) const { return FItems.at(i); }
  const QList<TBzr *> &Items() const { return FItems; }

  TBzr *AddItem(const QString &ItemName, const QString &_SettledBanName,
                const QString &_Text预涉Bans);
  void RemoveItem(TBzr *Item);
  void ClearItems();
  // Exact name first, then A-Z folded (IndexOfName, foundation/namerules.h).
  bool FindItemIndexByName(const QString &ItemName, int &index) const;
  bool FindItemByName(const QString &ItemName, TBzr *&aItem) const;
  int GetItemIndexByName(const QString &ItemName) const;
  TBzr *GetItemByName(const QString &ItemName) const;
  QString GetText() const;
  // One head teacher per element; the array as a whole must give none or one per class,
  // every class at most one settled head teacher, and one sign per head teacher's class
  // presets; otherwise the head teachers read are freed again and the read raises.
  void LoadFromJosn(const QJsonArray &joArray);
  QJsonArray SaveToJosnArray() const;
  QList<TBzr *> GetArray_生预涉Haved() const;
  // None: false; one per class: true; otherwise raises failure.
  bool CheckOnePerClass(const QString &failure) const;
  // None: false; one per class: true; otherwise raises "TBzrs.Haved".
  bool Haved() const;
  // None: true; one per class: false; otherwise raises "TBzrs.IsNone".
  bool IsNone() const;

private:
  friend class TBzr;
  TInst *FInst;
  QList<TBzr *> FItems;
  std::vector<std::unique_ptr<TBzr>> FOwned;
};
