#pragma once
// The workspace of one open task: an inner page control with the all-students tab, one tab
// per class (its form made when the tab is first shown) and the result-summary tab, the
// per-subject segment menu, and the fan-out of the eight hooks to the view forms that exist.

#include <QHash>
#include <QList>
#include <QWidget>

class QMenu;
class QTabWidget;
class TInst;
class TBan;
class TStudent;
class TMubject;
class TInstudioTab;
class Tfacetab;
struct TMexpInfo;
using PMexpInfo = TMexpInfo *;

class TInstudioForm : public QWidget {
  Q_OBJECT
public:
  // Builds the tabs (under the progress strip, with the main window disabled), selects the
  // result tab when the task has a student division result, else the all-students tab, and
  // fills the segment menu.
  TInstudioForm(TInst *Inst, TInstudioTab *InstudioTab, QWidget *parent);
  ~TInstudioForm() override;

  TInst *Inst() const { return FInst; }
  TInstudioTab *InstudioTab() const { return FInstudioTab; }
  QTabWidget *pg() const { return Fpg; }
  Tfacetab *TabOfStudents() const { return FTabOfStudents; }
  Tfacetab *TabOfRet() const { return FTabOfRet; }
  Tfacetab *TabOfBan(TBan *ban) const { return FTabsOfBan.value(ban); }
  // One item per subject that is not the overall subject, in task order: caption the
  // subject's name, data the subject's index. The main window handles its triggers.
  QMenu *pmMexprs_() const { return FpmMexprs; }

  Tfacetab *AddTabOfStudents(bool ImmedTabfm);
  Tfacetab *AddTabOfBan(TBan *Ban, bool ImmedTabfm);
  Tfacetab *AddTabOfRet(bool ImmedTabfm);

  // The hooks, each sent to the forms that exist and take it (see facetab.h), in the
  // order all-students, the classes in the task's class order, result; hooks 1 and 3 then
  // select the all-students tab, hooks 2 and 4 the result tab.
  void DoBefore_ud生抽();
  void DoAfter_Do生抽();
  void DoBefore_Ud师抽();
  void DoAfter_do师抽();
  // All-students, the tab of BanA, the tab of BanB, result.
  void DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                           const QList<TStudent *> &stusB);
  // Result only.
  void DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);

public slots:
  // The inner page control changed its page: the tab's form is made before it is painted.
  void onPageChanged(int index);

private:
  void Initfacetabs();
  void fillMexprsMenu();
  Tfacetab *addTab(Tfacetab *tab);
  // The class tabs in the task's class order.
  QList<Tfacetab *> banTabsInOrder() const;
  // hook on the all-students tab (withStudents), the class tabs and the result tab, then
  // selectAfter becomes the current tab.
  void fanOut(bool withStudents, void (Tfacetab::*hook)(), Tfacetab *selectAfter);

  TInst *FInst;
  TInstudioTab *FInstudioTab;
  QTabWidget *Fpg;
  Tfacetab *FTabOfStudents = nullptr;
  Tfacetab *FTabOfRet = nullptr;
  QHash<TBan *, Tfacetab *> FTabsOfBan;
  QMenu *FpmMexprs;
};
