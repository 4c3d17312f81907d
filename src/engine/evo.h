#pragma once
// The balance evaluation of a task (TEVO) and its items. One item per balanced quantity:
// the class averages of every subject (TEVMaverage), the per-class share of the students
// inside every segment parameter in use (TEVMexpara), of every balanced attribute value
// (TEVDivisitem) and the same-class pairs of every scatter group (TEVSan). The figures live
// in a TEvalCore; the items here are the task-side handles, with the back links (EV) of the
// subjects, parameters, attributes, attribute values and scatter groups pointing to them
// while the aggregate exists.
//
// The aggregate belongs to the task (TInst::ObjEV, made by CreateObjEV) and is the current
// evaluation while it exists. It is built before any student is placed; the engine tells it
// of every student that enters, leaves or changes a class (DoOn学生变动) and asks it to
// recompute (CalcEvaluation).

#include "engine/evalcore.h"
#include "model/mexpkind.h"
#include "model/mextremekind.h"
#include "service/scunit.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TEVO;
class TInst;
class TMubject;
class TMexpara;
class TKubject;
class TDivisitem;
class TSan;
class TStudent;

class TEVItem {
public:
  virtual ~TEVItem() = default;
  TEVO *Owner() const { return FOwner; }
  int CoreIndex() const { return FCoreIndex; }
  // The item's evaluation and whether it is current and counted in the aggregate.
  double FEvaluation() const;
  bool FEVCompleted() const;
  // The weight, read from the task's weights.
  virtual double GetEnhance() const = 0;

protected:
  TEVItem(TEVO *owner, int coreIndex) : FOwner(owner), FCoreIndex(coreIndex) {}
  TEVO *FOwner;
  int FCoreIndex;
};

class TEVPCAPC0 : public TEVItem {
public:
  // The normaliser: the spread that scores 0.
  double GetPC00() const;
  double CalcSpread() const;
  double PC00_DividedBy_Enhance() const { return GetPC00() / GetEnhance(); }

protected:
  using TEVItem::TEVItem;
};

class TEV班功序列 : public TEVPCAPC0 {
public:
  int F功人() const;
  double F功积() const;
  int FSettled功人() const;
  double FSettled功积() const;
  QList<int> Settled各班功人() const;
  QList<double> Settled各班功积() const;

protected:
  using TEVPCAPC0::TEVPCAPC0;
};

class TEV各班功积除以功人 : public TEV班功序列 {
public:
  // Class averages, -1.0 for a class without contributor.
  QList<double> Settled各班功均() const;
  double CalcSettled各班功均平均差() const;
  double CalcSettled各班功均最大相差() const;

protected:
  using TEV班功序列::TEV班功序列;
};

class TEV各班功积除以班人 : public TEV班功序列 {
public:
  virtual double Get班积SD增一基数() const = 0;
  QList<double> F各班功积目标() const;

protected:
  using TEV班功序列::TEV班功序列;
};

class TEVMaverage final : public TEV各班功积除以功人 {
public:
  TEVMaverage(TEVO *owner, int coreIndex, int mubjectIndex, TMubject *mubject)
      : TEV各班功积除以功人(owner, coreIndex), FMubjectIndex(mubjectIndex), FMubject(mubject) {}
  double GetEnhance() const override;
  int FMubjectIndex;
  TMubject *FMubject;
};

class TEVMexpara final : public TEV各班功积除以班人 {
public:
  TEVMexpara(TEVO *owner, int coreIndex, int mubjectIndex, TMubject *mubject, TMexpara *mexpara);
  double GetEnhance() const override;
  double Get班积SD增一基数() const override;
  int FMubjectIndex;
  TMubject *FMubject;
  TMexpara *FMexpara;
  TMexpKind FMexpKind;
  TPVStyle FPVStyle;
};

class TEVDivisitem final : public TEV各班功积除以班人 {
public:
  TEVDivisitem(TEVO *owner, int coreIndex, int kubjectIndex, TKubject *kubject,
               TDivisitem *divisitem)
      : TEV各班功积除以班人(owner, coreIndex), FKubjectIndex(kubjectIndex), FKubject(kubject),
        FDivisitem(divisitem) {}
  double GetEnhance() const override;
  double Get班积SD增一基数() const override;
  int FKubjectIndex;
  TKubject *FKubject;
  TDivisitem *FDivisitem;
};

class TEVSan final : public TEVItem {
public:
  TEVSan(TEVO *owner, int coreIndex, TSan *san) : TEVItem(owner, coreIndex), FSan(san) {}
  double GetEnhance() const override;
  // Members per class.
  QList<int> F互斥人数() const;
  TSan *FSan;
};

struct TEVMextremeOneSide {
  bool Haved = false; // the side has an automatic parameter family
  QList<TEVMexpara *> AutoMexparas;
};

struct TEVMubject {
  TEVMaverage *Maverage = nullptr;
  TMekArray<TEVMextremeOneSide> MextremeHLSides;
  QList<TEVMexpara *> Mexparas;
};
using PEVMubject = TEVMubject *;

struct TEVKubject {
  QHash<TDivisitem *, TEVDivisitem *> Divisitems;
};

class TEVO {
public:
  // Builds the items of the current task (which it becomes the current evaluation of).
  // Nothing is evaluated yet.
  TEVO();
  ~TEVO();
  TEVO(const TEVO &) = delete;
  TEVO &operator=(const TEVO &) = delete;

  TInst *Inst() const { return FInst; }
  TEvalCore &Core() { return *FCore; }
  const TEvalCore &Core() const { return *FCore; }
  const std::vector<std::unique_ptr<TEVItem>> &Items() const { return FItems; }
  const std::vector<std::unique_ptr<TEVMubject>> &Mubjects() const { return FMubjects; }
  const std::vector<std::unique_ptr<TEVKubject>> &Kubjects() const { return FKubjects; }
  const QHash<TSan *, TEVSan *> &Sans() const { return FSans; }
  double Evaluation() const { return FCore->evaluation(); }
  bool EVCompleted() const { return FCore->evCompleted(); }

  // The student left class b1 and entered b2 (-1: none).
  void DoOn学生变动(const TStudent *student, int b1, int b2);
  void CalcEvaluation() { FCore->calcEvaluation(); }
  // Mean over the subjects of their class averages' mean deviation; 0 without subjects.
  double Calc全科均差() const;
  // The weights are read anew from the task and the sum re-summed.
  void RefreshWeights();
  // Texts naming every item whose normaliser is not a finite number above 0 (a run
  // refuses such a task).
  QStringList BadNormalisers() const;

  // Item building (students are positions in the task).
  TEVDivisitem *AddDivisitem(int kubjectIndex, TKubject *kubject, TDivisitem *divisitem,
                             const QList<int> &students);
  TEVSan *AddSan(TSan *san, const QList<int> &members);
  // Called after the attribute and scatter items are built, before the touch lists are
  // frozen (tests inject failures with it); null normally.
  static void (*AttributeItemsHook)(TEVO &evo);
  TEVKubject *AddKubjectRecord();

private:
  friend class TEVItem;
  void BuildItems();
  void ClearItems();

  TInst *FInst;
  std::unique_ptr<TEvalCore> FCore;
  std::vector<std::unique_ptr<TEVItem>> FItems; // in core order
  std::vector<std::unique_ptr<TEVMubject>> FMubjects;
  std::vector<std::unique_ptr<TEVKubject>> FKubjects;
  QHash<TSan *, TEVSan *> FSans;
};

// Makes the current task's evaluation (TInst::ObjEV) and gives it.
TEVO *CreateObjEV(TInst &inst);
