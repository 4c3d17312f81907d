/*
 * Copies the figures of a task's evaluation into a TExportData that already has its subjects,
 * published parameters and category values. The two figure functions fill existing entries and
 * never add any, so ReadExportData must run the ReadExport functions for task, subjects and
 * attributes first. Each loop stops at the shorter of the lists it pairs, so differing lengths
 * leave entries untouched instead of reading past an end.
 */
#include "engine/exportfigures.h"

#include "engine/evo.h"
#include "model/exportreadout.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "service/brandinfo.h"

void ReadExportFigures(const TEVO &evo, TExportData &d) {
  const TInst *inst = evo.Inst();
  const int count = inst && inst->Mubjects ? inst->Mubjects->Count() : 0;
  for (int i = 0; i < count && i < d.subjects.size() && i < int(evo.Mubjects().size()); ++i) {
    TExportSubject &s = d.subjects[i];
    const TEVMaverage *av = evo.Mubjects()[size_t(i)]->Maverage;
    s.classAverages.clear();
    if (av) {
      const QList<double> averages = av->Settled各班功均();
      const QList<int> contributors = av->Settled各班功人();
      // An average of -1.0 stands for a class without contributors, so the contributor count
      // decides: averages 71.5 and -1.0 with contributors 20 and 0 give 71.5 and nullopt.
      for (qsizetype c = 0; c < averages.size(); ++c)
        s.classAverages.append(contributors.value(c) > 0 ? std::optional<double>(averages[c])
                                                         : std::nullopt);
      s.averageSpread = av->CalcSettled各班功均平均差();
      s.largestGap = av->CalcSettled各班功均最大相差();
    }
    const TMubject *m = inst->Mubjects->Item(i);
    if (!m->Mexpr)
      continue;
    const QList<TMexpara *> published = m->Mexpr->Get公布梯段();
    for (qsizetype k = 0; k < published.size() && k < s.published.size(); ++k)
      s.published[k].perClass =
          published[k]->EV ? published[k]->EV->Settled各班功积() : QList<double>();
  }
}

void ReadExportCategoryFigures(const TEVO &evo, TExportData &d) {
  const TInst *inst = evo.Inst();
  if (!inst || !inst->Kubjects)
    return;
  const QList<TKubject *> enabled = inst->Kubjects->GetEnableds();
  for (qsizetype k = 0; k < enabled.size() && k < d.balancedCategories.size(); ++k) {
    // The evaluation's record of the attribute, indexed like the task's attribute list.
    const int index = inst->Kubjects->IndexOf(enabled[k]);
    // k counts the enabled attributes only, while Kubjects() is indexed by the full list. If the
    // first of three attributes is disabled, k 0 belongs to record 1.
    const TEVKubject *rec = index >= 0 && index < int(evo.Kubjects().size())
                                ? evo.Kubjects()[size_t(index)].get()
                                : nullptr;
    const QList<TDivisitem *> values = enabled[k]->Divisitems();
    QList<TExportCount> &counts = d.balancedCategories[k].values;
    for (qsizetype v = 0; v < values.size() && v < counts.size(); ++v) {
      // The hash gives a null pointer for a value without an item, which then ends up with an
      // empty list.
      const TEVDivisitem *item = rec ? rec->Divisitems.value(values[v]) : nullptr;
      counts[v].perClass = item ? item->Settled各班功积() : QList<double>();
    }
  }
}

void ReadExportData(const TInst &inst, TExportData &d) {
  d.brandNameCH = BrandInfo().NameCH;
  ReadExportTask(inst, d);
  ReadExportSubjects(inst, d);
  ReadExportAttributes(inst, d);
  if (inst.ObjEV()) {
    ReadExportFigures(*inst.ObjEV(), d);
    ReadExportCategoryFigures(*inst.ObjEV(), d);
  }
}
