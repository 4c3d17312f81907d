/*
 * Stands between the workspace and one view form, so that callers can notify a tab without knowing
 * whether its form exists. The form is made in the constructor or by a later CreateTheTabfm, and
 * until then the hooks are dropped. A form made late must therefore read the task's current state
 * while it is being built. Draw hooks and segment hooks are also filtered by the tab's kind.
 */
#include "ui/workspace/facetab.h"

#include "model/ban.h"
#include "ui/workspace/viewforms.h"

#include <QVBoxLayout>

Tfacetabfm::Tfacetabfm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm)
    : QWidget(facetab), FInst(Inst), FFacetab(facetab), FInstudioForm(InstudioForm) {}

Tfacetab::TFormFactory Tfacetab::FormFactory;

Tfacetab::Tfacetab(TInst *Inst, TInstudioForm *InstudioForm, TfacetabKind TabKind, TBan *Ban,
                   bool ImmedForm)
    : FInst(Inst), FInstudioForm(InstudioForm), FTabKind(TabKind), FBan(Ban) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (ImmedForm)
    CreateTheTabfm();
}

QString Tfacetab::Caption() const {
  switch (FTabKind) {
  case TfacetabKind::iatk全体总表:
    return QStringLiteral("全体学生");
  case TfacetabKind::iatk单班分表:
    // A one-class tab made without a class gets an empty caption instead of a null dereference.
    return FBan ? FBan->Name() : QString();
  case TfacetabKind::iatkRet:
    return QStringLiteral("分班结果汇总");
  }
  return QString();
}

void Tfacetab::CreateTheTabfm() {
  // The first form stays: a second call would otherwise add another form to the same layout and
  // lose the pointer to the first.
  if (FTheTabfm)
    return;
  // FTheTabfm is set after the factory returns, so code that runs inside a form's constructor
  // still gets null from TheTabfm().
  FTheTabfm = FormFactory ? FormFactory(FInst, this, FInstudioForm, FTabKind, FBan)
                          : CreateViewForm(FInst, this, FInstudioForm, FTabKind, FBan);
  layout()->addWidget(FTheTabfm);
  FTheTabfm->show();
}

void Tfacetab::DoBefore_ud生抽() {
  if (FTheTabfm)
    FTheTabfm->DoBefore_ud生抽();
}

void Tfacetab::DoAfter_Do生抽() {
  if (FTheTabfm)
    FTheTabfm->DoAfter_Do生抽();
}

void Tfacetab::DoBefore_Ud师抽() {
  if (FTheTabfm && takesDrawHooks())
    FTheTabfm->DoBefore_Ud师抽();
}

void Tfacetab::DoAfter_do师抽() {
  if (FTheTabfm && takesDrawHooks())
    FTheTabfm->DoAfter_do师抽();
}

void Tfacetab::DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                                   const QList<TStudent *> &stusB) {
  if (FTheTabfm)
    FTheTabfm->DoAfter已决学生调班(BanA, BanB, stusA, stusB);
}

void Tfacetab::DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  if (FTheTabfm && FTabKind == TfacetabKind::iatkRet)
    FTheTabfm->DoAfterMexprEnable计数FacadeItem(Mubject, MexpInfo);
}

void Tfacetab::DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  if (FTheTabfm && FTabKind == TfacetabKind::iatkRet)
    FTheTabfm->DoBeforeMexprDisable计数FacadeItem(Mubject, MexpInfo);
}

void Tfacetab::DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *Mubject,
                                                                     PMexpInfo MexpInfo) {
  if (FTheTabfm && FTabKind == TfacetabKind::iatkRet)
    FTheTabfm->DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(Mubject, MexpInfo);
}
