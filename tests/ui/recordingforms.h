#pragma once
// View forms that record the hooks the workspace sends them, for the tests of the
// workspace and of the commands that raise the hooks.

#include "model/ban.h"
#include "ui/workspace/facetab.h"

#include <QStringList>

// A view form that writes every hook it receives into a shared log as "who:hook".
class RecordingForm : public Tfacetabfm {
public:
  RecordingForm(TInst *inst, Tfacetab *tab, TInstudioForm *form, QStringList &log)
      : Tfacetabfm(inst, tab, form), m_log(log) {
    switch (tab->TabKind()) {
    case TfacetabKind::iatk全体总表:
      m_who = QStringLiteral("students");
      break;
    case TfacetabKind::iatk单班分表:
      m_who = tab->Ban()->Name();
      break;
    case TfacetabKind::iatkRet:
      m_who = QStringLiteral("ret");
      break;
    }
  }
  void DoBefore_ud生抽() override { note(1); }
  void DoAfter_Do生抽() override { note(2); }
  void DoBefore_Ud师抽() override { note(3); }
  void DoAfter_do师抽() override { note(4); }
  void DoAfter已决学生调班(TBan *, TBan *, const QList<TStudent *> &,
                           const QList<TStudent *> &) override {
    note(5);
  }
  void DoAfterMexprEnable计数FacadeItem(TMubject *, PMexpInfo) override { note(6); }
  void DoBeforeMexprDisable计数FacadeItem(TMubject *, PMexpInfo) override { note(7); }
  void DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(TMubject *, PMexpInfo) override {
    note(8);
  }

private:
  void note(int hook) { m_log.append(m_who + QLatin1Char(':') + QString::number(hook)); }
  QStringList &m_log;
  QString m_who;
};

// Installs recording forms for the life of the object.
struct RecordingForms {
  QStringList log;
  RecordingForms() {
    Tfacetab::FormFactory = [this](TInst *inst, Tfacetab *tab, TInstudioForm *form, TfacetabKind,
                                   TBan *) { return new RecordingForm(inst, tab, form, log); };
  }
  ~RecordingForms() { Tfacetab::FormFactory = nullptr; }
};
