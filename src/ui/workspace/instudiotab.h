#pragma once
// The page of one open task in the main window's page control, and the program-wide map
// from each open task to its page.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QTabWidget;
class TInst;
class TBan;
class TStudent;
class TMubject;
class TInstudioForm;
struct TMexpInfo;
using PMexpInfo = TMexpInfo *;

class TInstudioTab : public QWidget {
  Q_OBJECT
public:
  // Enters the page in InstudioTabs (a task that has a page already raises
  // "TInstudioTabs.Add"), captions it with the task's display name, adds it to pg, builds
  // the workspace and shows pg when this is its first page.
  TInstudioTab(TInst *Inst, QTabWidget *pg);
  // Closing the page (the main window's close command): hides pg when this is its last
  // page and frees the page with its workspace, tabs and forms. The task is not freed.
  void Destroy();
  // Leaves InstudioTabs (also when the page goes with its page control at program end).
  ~TInstudioTab() override;

  TInst *Inst() const { return FInst; }
  TInstudioForm *TheInstudioForm() const { return FTheInstudioForm; }

  // The hooks the commands raise on the active page (hook 5 goes to the workspace
  // directly).
  void DoBefore_ud生抽();
  void DoAfter_Do生抽();
  void DoBefore_Ud师抽();
  void DoAfter_do师抽();
  void DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);
  void DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject, PMexpInfo MexpInfo);

private:
  void CreateTheInstudioForm();
  TInst *FInst;
  QTabWidget *Fpg;
  TInstudioForm *FTheInstudioForm = nullptr;
};

// The open tasks and their pages, in the order the pages were opened. Owns neither.
class TInstudioTabs {
public:
  // Raises "TInstudioTabs.Add" when the task has a page already.
  void Add(TInst *inst, TInstudioTab *tab);
  void Remove(TInst *inst);
  TInstudioTab *Value(TInst *inst) const;
  bool Contains(TInst *inst) const { return Value(inst) != nullptr; }
  int Count() const { return int(FItems.size()); }
  const QList<QPair<TInst *, TInstudioTab *>> &Items() const { return FItems; }

private:
  QList<QPair<TInst *, TInstudioTab *>> FItems;
};

// The program-wide map.
TInstudioTabs &InstudioTabs();

// The page of the first open task whose display name equals XName once A-Z is folded.
bool FindInstudioTabByXName(const QString &XName, TInstudioTab *&InstudioTab);
