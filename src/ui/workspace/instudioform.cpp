/*
 * Builds the inner tabs of one task and relays each command's hook to them. The all-students form
 * is built first because the class forms copy its column widths, and a class form waits until its
 * page is selected. Tabs are reached through stored pointers and a hash keyed by class, not
 * through page positions, since the pages can be dragged. The tabs themselves drop a hook whose
 * form does not exist yet, so nothing here checks for that.
 */
#include "ui/workspace/instudioform.h"

#include "model/ban.h"
#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/viewlayout.h"

#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

TInstudioForm::TInstudioForm(TInst *Inst, TInstudioTab *InstudioTab, QWidget *parent)
    : QWidget(parent), FInst(Inst), FInstudioTab(InstudioTab), Fpg(new QTabWidget(this)),
      FpmMexprs(new QMenu(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Fpg);
  Fpg->setMovable(true);
  Fpg->setDocumentMode(true);
  // Connected before the tabs are added. The first addTab already reports page 0 as current, but
  // that page has its form by then, so the slot finds nothing to do.
  connect(Fpg, &QTabWidget::currentChanged, this, &TInstudioForm::onPageChanged);
  Initfacetabs();
  // Both possible targets were given their forms at once, so this selection builds no class form.
  Fpg->setCurrentWidget(FInst->生Execinfo.Executed ? FTabOfRet : FTabOfStudents);
  fillMexprsMenu();
}

TInstudioForm::~TInstudioForm() = default;

void TInstudioForm::Initfacetabs() {
  // This scope and the next last until the function ends, also when a form's constructor throws,
  // and are closed in reverse order.
  DisabledScope disabled(window());
  ProgressLineScope strip(window(), WorkspaceBuildProgressTotal(*FInst), -1);
  AddTabOfStudents(true);
  StepProgressLine(1);
  for (TBan *ban : FInst->Bans()->Items()) {
    // The form is deferred: a task with 30 classes opens with two forms instead of 32.
    AddTabOfBan(ban, false);
    StepProgressLine(1);
  }
  // No step follows here because the result form steps the strip itself while it sets up its
  // columns.
  AddTabOfRet(true);
}

void TInstudioForm::fillMexprsMenu() {
  if (!FInst->Mubjects)
    return;
  const QList<TMubject *> mubjects = FInst->Mubjects->ToList();
  for (int i = 0; i < mubjects.size(); ++i) {
    if (mubjects[i]->IsOM())
      continue;
    QAction *a = FpmMexprs->addAction(mubjects[i]->Name);
    // i also counts the subjects skipped above. With the overall subject at index 0, the first
    // menu item carries 1, which still fits the task's list.
    a->setData(i);
  }
}

Tfacetab *TInstudioForm::addTab(Tfacetab *tab) {
  Fpg->addTab(tab, tab->Caption());
  return tab;
}

Tfacetab *TInstudioForm::AddTabOfStudents(bool ImmedTabfm) {
  FTabOfStudents =
      addTab(new Tfacetab(FInst, this, TfacetabKind::iatk全体总表, nullptr, ImmedTabfm));
  return FTabOfStudents;
}

Tfacetab *TInstudioForm::AddTabOfBan(TBan *Ban, bool ImmedTabfm) {
  Tfacetab *tab = addTab(new Tfacetab(FInst, this, TfacetabKind::iatk单班分表, Ban, ImmedTabfm));
  FTabsOfBan.insert(Ban, tab);
  return tab;
}

Tfacetab *TInstudioForm::AddTabOfRet(bool ImmedTabfm) {
  FTabOfRet = addTab(new Tfacetab(FInst, this, TfacetabKind::iatkRet, nullptr, ImmedTabfm));
  return FTabOfRet;
}

void TInstudioForm::onPageChanged(int index) {
  guardSlot(this, [&] {
    // With no page left the index is -1, widget() gives null and the cast passes that null on, so
    // nothing is built.
    if (auto *tab = qobject_cast<Tfacetab *>(Fpg->widget(index)); tab && !tab->TheTabfm())
      tab->CreateTheTabfm();
  });
}

QList<Tfacetab *> TInstudioForm::banTabsInOrder() const {
  QList<Tfacetab *> tabs;
  // The task's own list sets the order, since QHash has none and the user may have moved the
  // pages. A class without a tab is skipped.
  for (TBan *ban : FInst->Bans()->Items())
    if (Tfacetab *t = FTabsOfBan.value(ban))
      tabs.append(t);
  return tabs;
}

void TInstudioForm::fanOut(bool withStudents, void (Tfacetab::*hook)(), Tfacetab *selectAfter) {
  if (withStudents)
    (FTabOfStudents->*hook)();
  for (Tfacetab *t : banTabsInOrder())
    (t->*hook)();
  (FTabOfRet->*hook)();
  // Selected after the hooks, so the page that comes to the front already has its new contents.
  Fpg->setCurrentWidget(selectAfter);
}

void TInstudioForm::DoBefore_ud生抽() {
  fanOut(true, &Tfacetab::DoBefore_ud生抽, FTabOfStudents);
}

void TInstudioForm::DoAfter_Do生抽() {
  fanOut(true, &Tfacetab::DoAfter_Do生抽, FTabOfRet);
}

void TInstudioForm::DoBefore_Ud师抽() {
  fanOut(false, &Tfacetab::DoBefore_Ud师抽, FTabOfStudents);
}

void TInstudioForm::DoAfter_do师抽() {
  fanOut(false, &Tfacetab::DoAfter_do师抽, FTabOfRet);
}

void TInstudioForm::DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                                        const QList<TStudent *> &stusB) {
  FTabOfStudents->DoAfter已决学生调班(BanA, BanB, stusA, stusB);
  if (Tfacetab *a = FTabsOfBan.value(BanA))
    a->DoAfter已决学生调班(BanA, BanB, stusA, stusB);
  // When both classes are the same, the second call is left out so that one form does not take the
  // same hook twice.
  if (Tfacetab *b = FTabsOfBan.value(BanB); b && BanB != BanA)
    b->DoAfter已决学生调班(BanA, BanB, stusA, stusB);
  FTabOfRet->DoAfter已决学生调班(BanA, BanB, stusA, stusB);
}

void TInstudioForm::DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  FTabOfRet->DoAfterMexprEnable计数FacadeItem(Mubject, MexpInfo);
}

void TInstudioForm::DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  FTabOfRet->DoBeforeMexprDisable计数FacadeItem(Mubject, MexpInfo);
}

void TInstudioForm::DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject,
                                                                          PMexpInfo MexpInfo) {
  FTabOfRet->DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(Mubject, MexpInfo);
}
