#pragma once
// The columns of a task's student table (TStvield) and the task's ordered column list
// (TStvields). A column has a kind (service/stvieldkind.h) and, for the kinds 分值, 自动分值,
// 分类 and 备注, the subject, attribute or note it shows. Its text form (ToFNS) is how the
// new-task wizard hands the columns to the task and how the task document stores them:
// 序号, 分值:数学, 自动分值:总分=1*语文+1*数学, 分类:性别, 备注:特长.

#include "model/ownedlist.h"
#include "service/stvieldkind.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class TInst;
class TMubject;
class TKubject;
class TNote;
class TStvields;

class TStvield {
public:
  // linkedObject: a TMubject for skDMubject / skXMubject, a TKubject for skKubject, a TNote
  // for skNote, else nullptr.
  TStvield(TStvields *collection, TStvieldKind kind, void *linkedObject);

  TStvields *Collection;
  TStvieldKind StvieldKind;
  void *LinkedObject;

  TMubject *LinkedObjectAsMubject() const;
  TKubject *LinkedObjectAsKubject() const;
  TNote *LinkedObjectAsNote() const;
  // The linked object's name, or the kind's title for a column without one.
  QString Name() const;
  // The text form: the title, with ":" and the name for a linked column (and "=" and the
  // formula for a composite subject).
  QString ToFNS() const;
  QJsonValue SaveToJosn() const { return QJsonValue(ToFNS()); }
};

class TStvields : public TOwnedList<TStvield> {
public:
  explicit TStvields(TInst *inst) : Inst(inst) {}
  ~TStvields() = default;
  TStvields(const TStvields &) = delete;
  TStvields &operator=(const TStvields &) = delete;

  TInst *Inst;

  // The last column added or inserted of each special kind, or nullptr.
  TStvield *SN1Item = nullptr;
  TStvield *XingmingItem = nullptr;
  TStvield *XingmingYinItem = nullptr;
  TStvield *SettledBanItem = nullptr;
  TStvield *预涉Item = nullptr;
  TStvield *同班捆绑Item = nullptr;
  TStvield *互斥分散Item = nullptr;

  TStvield *AddItem(TStvieldKind kind, void *linkedObject = nullptr);
  TStvield *InsertItem(int position, TStvieldKind kind, void *linkedObject = nullptr);
  // Removes and frees the column (a special reference to it is cleared).
  void RemoveItem(TStvield *item);
  void ClearItems();
  // The first column whose Name equals name, A-Z folded.
  bool FindItemByName(const QString &name, TStvield *&item) const;
  // Raises "TStvields.GetItemByName(<name>)" when there is none.
  TStvield *GetItemByName(const QString &name) const;
  // The columns' text forms, in column order (the task document's "Stvields").
  QJsonArray SaveToJosnArray() const;

private:
  TStvield **specialRef(TStvieldKind kind);
};

// Builds a task's columns with their subjects, attributes and notes from the columns' text
// forms (TInst.doStvieldsAndMKNObjs), on a task without columns or students. A title that
// names no column kind raises "TStvieldKindHelper.StringTo(<title>)", a composite formula
// that does not read "TXMFormulaHelper.StringTo"; the columns built so far stay. The older
// preset marker column "预设标识" is read as a note and its column taken out again.
void BuildStvieldsAndMKNObjs(TInst &inst, const QStringList &StvieldFNSs);
