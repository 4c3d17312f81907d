#pragma once
// The command guards and the task pages the main window builds on. Until their own units
// are in the tree, small stand-ins with the same names and the same behaviour for what
// the main window uses take their place (mainparts.cpp); once the units exist they are
// used and the stand-ins compile to nothing.

#if __has_include("app/commandguards.h")
#include "app/commandguards.h"
#define KW_MAIN_OWN_GUARDS 0
#else
#define KW_MAIN_OWN_GUARDS 1

class TInst;

bool CheckHasActiveInst(const TInst *inst);
bool CheckDrawNotYetDone(const TInst &inst, int draw);
bool CheckExecutionsComplete(const TInst &inst);
bool HasSeparateTeacherDraw(const TInst &inst);
enum class TGuardedCommand {
  SaveTask,
  ExportResult,
  ManualClassMove,
  StudentDrawLimit,
  TeacherDrawLimit,
  NeedsTask,
};
bool RunCommandGuards(TGuardedCommand command, const TInst *active);
#endif

#if __has_include("ui/workspace/instudiotab.h")
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#define KW_MAIN_OWN_PAGES 0
#else
#define KW_MAIN_OWN_PAGES 1

#include <QList>
#include <QPair>
#include <QWidget>

class QMenu;
class QTabWidget;
class TInst;
class TInstudioForm;

// A task's page: a plain page with the task's name until the workspace exists.
class TInstudioTab : public QWidget {
public:
  TInstudioTab(TInst *Inst, QTabWidget *pg);
  void Destroy();
  ~TInstudioTab() override;
  TInst *Inst() const { return FInst; }
  TInstudioForm *TheInstudioForm() const { return FTheInstudioForm; }

private:
  TInst *FInst;
  QTabWidget *Fpg;
  TInstudioForm *FTheInstudioForm;
};

class TInstudioForm : public QWidget {
public:
  TInstudioForm(TInst *Inst, QWidget *parent);
  // One item per subject that is not the overall subject: caption the subject's name,
  // data the subject's index.
  QMenu *pmMexprs_() const { return FpmMexprs; }

private:
  QMenu *FpmMexprs;
};

class TInstudioTabs {
public:
  void Add(TInst *inst, TInstudioTab *tab);
  void Remove(TInst *inst);
  TInstudioTab *Value(TInst *inst) const;
  int Count() const { return int(FItems.size()); }

private:
  QList<QPair<TInst *, TInstudioTab *>> FItems;
};
TInstudioTabs &InstudioTabs();
#endif
