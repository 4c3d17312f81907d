#pragma once
// The view tabs of a task workspace. Every tab (Tfacetab) owns one view form (Tfacetabfm):
// the all-students form, a one-class form or the result-summary form. The workspace sends
// the view forms the eight hooks of the commands that change the task's division or its
// segment parameters; each form refreshes its own copies of the task's figures.
//
// Which form takes which hook (the workspace never sends a form any other):
//   hooks 1, 2, 5: all three kinds; hooks 3, 4: one-class and result; hooks 6, 7, 8: result.

#include <QList>
#include <QWidget>

#include <functional>

class TInst;
class TBan;
class TStudent;
class TMubject;
class TInstudioForm;
class Tfacetab;
struct TMexpInfo;
using PMexpInfo = TMexpInfo *;

enum class TfacetabKind { iatk全体总表, iatk单班分表, iatkRet };

// A view form. The hooks do nothing in the base; each kind overrides those it takes.
class Tfacetabfm : public QWidget {
  Q_OBJECT
public:
  Tfacetabfm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm);

  // 1: before the student division result is cleared or undone.
  virtual void DoBefore_ud生抽() {}
  // 2: after a student division run has ended.
  virtual void DoAfter_Do生抽() {}
  // 3: before the head-teacher draw result is cleared or undone.
  virtual void DoBefore_Ud师抽() {}
  // 4: after a head-teacher draw has ended.
  virtual void DoAfter_do师抽() {}
  // 5: stusA went from BanA to BanB, stusB (possibly none) back from BanB to BanA.
  virtual void DoAfter已决学生调班(TBan *, TBan *, const QList<TStudent *> &,
                                   const QList<TStudent *> &) {}
  // 6: a counting segment item was enabled (its parameters exist, the result-column guide
  // has made room for them).
  virtual void DoAfterMexprEnable计数FacadeItem(TMubject *, PMexpInfo) {}
  // 7: a counting segment item is about to be disabled or removed (its parameters and the
  // guide's columns still exist).
  virtual void DoBeforeMexprDisable计数FacadeItem(TMubject *, PMexpInfo) {}
  // 8: an enabled user-defined item was renamed (nothing raises it).
  virtual void DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *, PMexpInfo) {}

  TInst *Inst() const { return FInst; }
  Tfacetab *Facetab() const { return FFacetab; }
  TInstudioForm *InstudioForm() const { return FInstudioForm; }

protected:
  TInst *FInst;
  Tfacetab *FFacetab;
  TInstudioForm *FInstudioForm;
};

// A tab of the workspace's inner page control; owns its view form once it exists.
class Tfacetab : public QWidget {
  Q_OBJECT
public:
  // Makes the view form of a tab (tests install forms of their own); when empty the
  // workspace's own forms are made.
  using TFormFactory =
      std::function<Tfacetabfm *(TInst *, Tfacetab *, TInstudioForm *, TfacetabKind, TBan *)>;
  static TFormFactory FormFactory;

  Tfacetab(TInst *Inst, TInstudioForm *InstudioForm, TfacetabKind TabKind, TBan *Ban,
           bool ImmedForm);

  TfacetabKind TabKind() const { return FTabKind; }
  TBan *Ban() const { return FBan; }
  // The tab's caption: "全体学生", the class's name or "分班结果汇总".
  QString Caption() const;
  Tfacetabfm *TheTabfm() const { return FTheTabfm; }
  // Creates the view form of the tab's kind (once).
  void CreateTheTabfm();

  // The hooks, passed on to the form when it exists and takes them.
  void DoBefore_ud生抽();
  void DoAfter_Do生抽();
  void DoBefore_Ud师抽();
  void DoAfter_do师抽();
  void DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                           const QList<TStudent *> &stusB);
  void DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);

private:
  bool takesDrawHooks() const { return FTabKind != TfacetabKind::iatk全体总表; }
  TInst *FInst;
  TInstudioForm *FInstudioForm;
  TfacetabKind FTabKind;
  TBan *FBan;
  Tfacetabfm *FTheTabfm = nullptr;
};
