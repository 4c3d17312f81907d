/*
 * Links each open task to one page of the main page control through a list shared by the whole
 * program. A page enters the list at the start of its constructor and leaves it in its destructor,
 * however it is destroyed. The workspace is built inside the constructor and kept until the page
 * goes, so the hooks are passed on without a null check.
 */
#include "ui/workspace/instudiotab.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/inst.h"
#include "ui/workspace/instudioform.h"

#include <QTabWidget>
#include <QVBoxLayout>

// --- TInstudioTabs ---------------------------------------------------------------------------

void TInstudioTabs::Add(TInst *inst, TInstudioTab *tab) {
  // Tested before the append, so a refused second page leaves the list unchanged.
  if (Contains(inst))
    kwRaise(QStringLiteral("TInstudioTabs.Add"));
  FItems.append({inst, tab});
}

void TInstudioTabs::Remove(TInst *inst) {
  // Add allows one entry per task, so the search can stop at the first match. An unknown task
  // changes nothing.
  for (qsizetype i = 0; i < FItems.size(); ++i)
    if (FItems[i].first == inst) {
      FItems.removeAt(i);
      return;
    }
}

TInstudioTab *TInstudioTabs::Value(TInst *inst) const {
  for (const auto &item : FItems)
    if (item.first == inst)
      return item.second;
  return nullptr;
}

TInstudioTabs &InstudioTabs() {
  static TInstudioTabs tabs;
  return tabs;
}

bool FindInstudioTabByXName(const QString &XName, TInstudioTab *&InstudioTab) {
  // On a miss InstudioTab keeps the caller's value, so the result has to be tested first.
  for (const auto &item : InstudioTabs().Items())
    if (sameText(item.first->XName(), XName)) {
      InstudioTab = item.second;
      return true;
    }
  return false;
}

// --- TInstudioTab ----------------------------------------------------------------------------

TInstudioTab::TInstudioTab(TInst *Inst, QTabWidget *pg) : FInst(Inst), Fpg(pg) {
  InstudioTabs().Add(Inst, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pg->addTab(this, Inst->XName());
  // Must follow addTab: the workspace uses window() for its disabling and progress scopes, and
  // without a parent this page would itself be that window.
  CreateTheInstudioForm();
  if (pg->count() == 1)
    pg->show();
}

TInstudioTab::~TInstudioTab() {
  InstudioTabs().Remove(FInst);
}

void TInstudioTab::Destroy() {
  // Tested while the page still counts, so 1 means that none will be left.
  if (Fpg->count() == 1 && Fpg->indexOf(this) == 0)
    Fpg->hide();
  // The object is gone after this line, so neither this method nor its caller may touch it again.
  delete this;
}

void TInstudioTab::CreateTheInstudioForm() {
  FTheInstudioForm = new TInstudioForm(FInst, this, this);
  layout()->addWidget(FTheInstudioForm);
  FTheInstudioForm->show();
}

void TInstudioTab::DoBefore_ud生抽() {
  FTheInstudioForm->DoBefore_ud生抽();
}

void TInstudioTab::DoAfter_Do生抽() {
  FTheInstudioForm->DoAfter_Do生抽();
}

void TInstudioTab::DoBefore_Ud师抽() {
  FTheInstudioForm->DoBefore_Ud师抽();
}

void TInstudioTab::DoAfter_do师抽() {
  FTheInstudioForm->DoAfter_do师抽();
}

void TInstudioTab::DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  FTheInstudioForm->DoAfterMexprEnable计数FacadeItem(Mubject, MexpInfo);
}

void TInstudioTab::DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  FTheInstudioForm->DoBeforeMexprDisable计数FacadeItem(Mubject, MexpInfo);
}

void TInstudioTab::DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject,
                                                                         PMexpInfo MexpInfo) {
  FTheInstudioForm->DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(Mubject, MexpInfo);
}
