/*
 * Turns the subjects, marks, attributes and scatter groups of an instance into numbered items of a
 * TEvalCore, and wraps the items in objects that read their figures back by index. The constructor
 * builds everything for the current instance: an item is added before its touches, and finishBuild
 * closes the core at the end. From then on student moves go straight to the core, which keeps the
 * figures, while the objects keep the index and links to the model. The model's EV pointers lead
 * back to these objects, so ClearItems goes through them before it frees anything.
 */
#include "engine/evo.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "model/ckbook.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/markitem.h"
#include "model/mexpara.h"
#include "model/mextremeside.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/san.h"
#include "model/student.h"

#include <cmath>

// Runs near the end of BuildItems, before finishBuild, so a hook can still add items and touches.
void (*TEVO::AttributeItemsHook)(TEVO &evo) = nullptr;

namespace {

// Any kind other than mexpkAutoH reads the low side, so callers check isAuto first. Without a book
// the base is 0, and a normaliser divided by it is not finite, which BadNormalisers reports.
double sideBase(TMexpKind kind) {
  const TCKBook *book = CKBook();
  if (!book)
    return 0;
  const TMextremeKind side = kind == mexpkAutoH ? TMextremeKind::meH : TMextremeKind::meL;
  return book->Mubject.MextremeHLSides[side].Mexpara.班积SD增一基数;
}

bool isAuto(TMexpKind kind) {
  return kind == mexpkAutoH || kind == mexpkAutoL;
}

} // namespace

// --- Items ---

double TEVItem::FEvaluation() const {
  return FOwner->Core().itemEvaluation(FCoreIndex);
}

bool TEVItem::FEVCompleted() const {
  return FOwner->Core().itemCompleted(FCoreIndex);
}

double TEVPCAPC0::GetPC00() const {
  return FOwner->Core().normaliser(FCoreIndex);
}

double TEVPCAPC0::CalcSpread() const {
  return FOwner->Core().spread(FCoreIndex);
}

int TEV班功序列::F功人() const {
  return FOwner->Core().contributors(FCoreIndex);
}

double TEV班功序列::F功积() const {
  return FOwner->Core().total(FCoreIndex);
}

int TEV班功序列::FSettled功人() const {
  return FOwner->Core().settledContributors(FCoreIndex);
}

double TEV班功序列::FSettled功积() const {
  return FOwner->Core().settledTotal(FCoreIndex);
}

// Read from the per-class cells, which a move changes at once, whereas FSettled功人 reads the item's
// own scalar.
QList<int> TEV班功序列::Settled各班功人() const {
  QList<int> r;
  for (int c = 0; c < FOwner->Core().classCount(); ++c)
    r.append(FOwner->Core().classContributors(FCoreIndex, c));
  return r;
}

QList<double> TEV班功序列::Settled各班功积() const {
  QList<double> r;
  for (int c = 0; c < FOwner->Core().classCount(); ++c)
    r.append(FOwner->Core().classTotal(FCoreIndex, c));
  return r;
}

QList<double> TEV各班功积除以功人::Settled各班功均() const {
  return FOwner->Core().classAverages(FCoreIndex);
}

double TEV各班功积除以功人::CalcSettled各班功均平均差() const {
  return MeanAbsDeviationOf(Settled各班功均());
}

// A class without contributor counts as -1.0 in the averages, so one empty class widens the range:
// 70, 72 and -1 give 73.
double TEV各班功积除以功人::CalcSettled各班功均最大相差() const {
  const QList<double> a = Settled各班功均();
  if (a.isEmpty())
    return 0;
  return a[IndexOfMax(a)] - a[IndexOfMin(a)];
}

QList<double> TEV各班功积除以班人::F各班功积目标() const {
  return FOwner->Core().classTargets(FCoreIndex);
}

double TEVMaverage::GetEnhance() const {
  return FOwner->Inst()->PC0EBook.Maverage;
}

TEVMexpara::TEVMexpara(TEVO *owner, int coreIndex, int mubjectIndex, TMubject *mubject,
                       TMexpara *mexpara)
    : TEV各班功积除以班人(owner, coreIndex), FMubjectIndex(mubjectIndex), FMubject(mubject),
      FMexpara(mexpara), FMexpKind(mexpara->MexpKind()), FPVStyle(mexpara->MexpInfo->PVStyle) {}

// These weights must match those addMexpara gives the core, since RefreshWeights later overwrites
// the core's weights with what is returned here.
double TEVMexpara::GetEnhance() const {
  const TPC0EBook &book = FOwner->Inst()->PC0EBook;
  if (FMexpKind == mexpkAutoH)
    return book.MextremeHLSides[TMextremeKind::meH];
  if (FMexpKind == mexpkAutoL)
    return book.MextremeHLSides[TMextremeKind::meL];
  return 1.0;
}

// The 15.0 repeats the base used in addMexpara; change both together. For automatic kinds the book
// is read at call time, while the normaliser in the core was fixed when the items were built.
double TEVMexpara::Get班积SD增一基数() const {
  return isAuto(FMexpKind) ? sideBase(FMexpKind) : 15.0;
}

double TEVDivisitem::GetEnhance() const {
  return FOwner->Inst()->PC0EBook.Divisitem;
}

double TEVDivisitem::Get班积SD增一基数() const {
  return CKBook() ? CKBook()->Kubject.Divisitem.班积SD增一基数 : 0.0;
}

double TEVSan::GetEnhance() const {
  return FOwner->Inst()->PC0EBook.San;
}

QList<int> TEVSan::F互斥人数() const {
  QList<int> r;
  for (int c = 0; c < FOwner->Core().classCount(); ++c)
    r.append(FOwner->Core().classContributors(FCoreIndex, c));
  return r;
}

// --- Aggregate ---

TEVO::TEVO() : FInst(CurrentInst()) {
  if (!FInst || !FInst->Bans())
    kwRaise(QStringLiteral("TEVO.Create"));
  // Made current before the items exist, so code reached during the build finds this object
  // through CurrentEVO.
  SetCurrentEVO(this);
  try {
    FCore = std::make_unique<TEvalCore>(FInst->Bans()->Count(), int(FInst->Students().size()));
    BuildItems();
  } catch (...) {
    // The destructor does not run when a constructor throws, so its work is repeated here before
    // the exception goes on.
    ClearItems();
    SetCurrentEVO(nullptr);
    throw;
  }
}

TEVO::~TEVO() {
  ClearItems();
  // Another evaluation may have become current meanwhile; it is left in place.
  if (CurrentEVO() == this)
    SetCurrentEVO(nullptr);
}

TEVO *CreateObjEV(TInst &inst) {
  // The constructor takes its instance from CurrentInst(), so inst has to be current while it
  // runs.
  TCurrentInstScope scope(&inst);
  auto *evo = new TEVO();
  inst.SetObjEV(evo, [](TEVO *p) { delete p; });
  SetCurrentEVO(evo);
  return evo;
}

namespace {

// The share targets: the classes' target sizes.
QList<double> targetSizes(const TInst &inst) {
  QList<double> sizes;
  for (int c = 0; c < inst.Bans()->Count(); ++c)
    sizes.append(inst.Bans()->Item(c)->目标班额());
  return sizes;
}

// (total / classes / base + 1) * 0.125
double shareNormaliser(double total, int classes, double base) {
  // With 60 students, 4 classes and base 15 this is (60 / 4 / 15 + 1) * 0.125 = 0.25. The total is
  // a double, so nothing is truncated, and a base of 0 gives a result that is not finite instead
  // of a crash.
  return (total / classes / base + 1) * 0.125;
}

} // namespace

// The order in which items are added fixes their indices, and the core sums in item order: by
// subject its average and then its parameters, after them the attribute values, the scatter groups
// and whatever the hook adds.
void TEVO::BuildItems() {
  TEvalCore &core = *FCore;
  const QList<double> sizes = targetSizes(*FInst);
  const int taskStudents = int(FInst->Students().size());
  const int classes = FInst->Bans()->Count();
  const TCKBook *book = CKBook();
  const double averageNormaliser = book ? book->Mubject.Maverage.班均SD : 0.0;

  const int subjects = FInst->Mubjects ? FInst->Mubjects->Count() : 0;
  for (int i = 0; i < subjects; ++i) {
    TMubject *m = FInst->Mubjects->Item(i);
    auto rec = std::make_unique<TEVMubject>();
    const int avgIndex =
        core.addAverageItem(FInst->PC0EBook.Maverage, averageNormaliser, m->NOS(), m->MarkSUM);
    auto avg = std::make_unique<TEVMaverage>(this, avgIndex, i, m);
    rec->Maverage = avg.get();
    FItems.push_back(std::move(avg));
    for (const TMextremeKind side : {TMextremeKind::meH, TMextremeKind::meL})
      rec->MextremeHLSides[side].Haved = m->Side(side) && m->Side(side)->AutoMexparas;

    auto addMexpara = [&](TMexpara *p) {
      const TMexpKind kind = p->MexpKind();
      const double weight = kind == mexpkAutoH ? FInst->PC0EBook.MextremeHLSides[TMextremeKind::meH]
                            : kind == mexpkAutoL
                                ? FInst->PC0EBook.MextremeHLSides[TMextremeKind::meL]
                                : 1.0;
      const double base = isAuto(kind) ? sideBase(kind) : 15.0;
      double normaliser = shareNormaliser(double(p->NOA()), classes, base);
      double ratio = 1.0;
      if (isAuto(kind)) {
        const TMextremeKind side = kind == mexpkAutoH ? TMextremeKind::meH : TMextremeKind::meL;
        // Without a side the divisor is 0.0, so the ratio is not finite and the normaliser ends as
        // 0 or NaN, which BadNormalisers lists.
        ratio = p->MextremeAVG / (m->Side(side) ? m->Side(side)->MextremeAVG : 0.0);
      }
      if (p->MexpInfo->PVStyle == TPVStyle::pvs计数) {
        normaliser /= ratio;
      } else {
        // The fourth power makes the normaliser grow quickly with the position in the family. For
        // a ratio of 1.2 at index 1 the power is (1.2 / 2)^4 = 0.1296, so 0.25 becomes 0.25 /
        // 0.1296 / 10, about 0.193; at index 0 it would be about 0.012. Kinds that are not
        // automatic are just divided by 10.
        const double power = isAuto(kind) ? std::pow(ratio / (p->IndexInAmily + 1), 4) : 1.0;
        normaliser = normaliser / power / 10;
      }
      const int index =
          core.addShareItem(weight, normaliser, p->NOA(), double(p->NOA()), sizes, taskStudents);
      auto item = std::make_unique<TEVMexpara>(this, index, i, m, p);
      rec->Mexparas.append(item.get());
      if (kind == mexpkAutoH || kind == mexpkAutoL) {
        const TMextremeKind side = kind == mexpkAutoH ? TMextremeKind::meH : TMextremeKind::meL;
        rec->MextremeHLSides[side].AutoMexparas.append(item.get());
      }
      // Has to be set before the student loop below, which finds the item of a parameter through
      // EV.
      p->EV = item.get();
      FItems.push_back(std::move(item));
    };
    if (m->Mexpr) {
      for (int f = 0; f < m->Mexpr->FacadeCount(); ++f) {
        const PMexpInfo info = m->Mexpr->FacadeItem(f);
        if (!info->Enabled)
          continue;
        if (info->IsAmily) {
          if (info->ObjMexparaList)
            for (TMexpara *p : *info->ObjMexparaList)
              addMexpara(p);
        } else if (info->ObjMexpara) {
          addMexpara(info->ObjMexpara);
        }
      }
    }
    m->EV = rec.get();
    FMubjects.push_back(std::move(rec));

    // The students' marks and parameters of this subject.
    for (TStudent *s : FInst->Students()) {
      // A student's list can be shorter than the subject list; the missing subjects add no touch.
      if (i >= s->Mubjects.size())
        continue;
      const TStudentMubject &sm = s->Mubjects[i];
      if (sm.MarkIsNull || !sm.MarkItem)
        continue;
      // The average is touched before the parameters because the core wants touches in the order
      // the student notifies its items.
      core.addTouch(s->Index(), avgIndex, sm.MarkItem->Mark);
      for (TMexpara *p : sm.MarkItem->Mexparas) {
        // A parameter that got no item, for instance because its facade is not enabled, is passed
        // over.
        if (!p->EV)
          continue;
        // A counting parameter adds 1 per student; the others add the value relative to the
        // parameter's average, so 6 against an average of 4 enters as 1.5.
        const double value = p->MexpInfo->PVStyle == TPVStyle::pvs计数
                                 ? 1.0
                                 : sm.MarkItem->Mextreme / p->MextremeAVG;
        core.addTouch(s->Index(), p->EV->CoreIndex(), value);
      }
    }
  }
  // Every attribute with its balanced values, in value order.
  const int attributes = FInst->Kubjects ? FInst->Kubjects->Count() : 0;
  for (int k = 0; k < attributes; ++k) {
    TKubject *K = FInst->Kubjects->Item(k);
    TEVKubject *rec = AddKubjectRecord();
    for (TDivisinfo *info : K->Divisinfos()) {
      if (!info->Obj)
        continue;
      QList<int> students;
      for (const TStudent *s : info->Students)
        students.append(s->Index());
      info->Obj->EV = AddDivisitem(k, K, info->Obj, students);
    }
    K->EV = rec;
  }
  // Every scatter group.
  const int groups = FInst->Sans ? FInst->Sans->Count() : 0;
  for (int g = 0; g < groups; ++g) {
    TSan *san = FInst->Sans->Item(g);
    QList<int> members;
    for (const TStudent *s : san->Members)
      members.append(s->Index());
    san->EV = AddSan(san, members);
  }
  if (AttributeItemsHook)
    AttributeItemsHook(*this);
  // Freezes the touch lists, so it must stay behind the last AddDivisitem, AddSan and hook call.
  core.finishBuild();
}

TEVKubject *TEVO::AddKubjectRecord() {
  FKubjects.push_back(std::make_unique<TEVKubject>());
  return FKubjects.back().get();
}

// The total equals the number of students because each one enters with 1.0. A class of target size
// 25 among 200 students thus has a target of 25 * 40 / 200 = 5 for a value held by 40. An index
// without a kubject record still yields a working item, just not listed in a record. Setting the
// divisitem's EV is left to the caller.
TEVDivisitem *TEVO::AddDivisitem(int kubjectIndex, TKubject *kubject, TDivisitem *divisitem,
                                 const QList<int> &students) {
  const int classes = FInst->Bans()->Count();
  const double base = CKBook() ? CKBook()->Kubject.Divisitem.班积SD增一基数 : 0.0;
  const double total = double(students.size());
  const int index = FCore->addShareItem(FInst->PC0EBook.Divisitem,
                                        shareNormaliser(total, classes, base), int(students.size()),
                                        total, targetSizes(*FInst), int(FInst->Students().size()));
  auto item = std::make_unique<TEVDivisitem>(this, index, kubjectIndex, kubject, divisitem);
  TEVDivisitem *raw = item.get();
  FItems.push_back(std::move(item));
  if (kubjectIndex >= 0 && kubjectIndex < int(FKubjects.size()))
    FKubjects[size_t(kubjectIndex)]->Divisitems.insert(divisitem, raw);
  for (const int s : students)
    FCore->addTouch(s, index, 1.0);
  return raw;
}

TEVSan *TEVO::AddSan(TSan *san, const QList<int> &members) {
  const int index = FCore->addScatterItem(FInst->PC0EBook.San);
  auto item = std::make_unique<TEVSan>(this, index, san);
  TEVSan *raw = item.get();
  FItems.push_back(std::move(item));
  FSans.insert(san, raw);
  // The value is ignored for a scatter group, which counts same-class pairs.
  for (const int s : members)
    FCore->addTouch(s, index, 0);
  return raw;
}

void TEVO::ClearItems() {
  for (const auto &item : FItems) {
    if (auto *d = dynamic_cast<TEVDivisitem *>(item.get())) {
      if (d->FDivisitem && d->FDivisitem->EV == d)
        d->FDivisitem->EV = nullptr;
      if (d->FKubject && d->FKubject->EV)
        d->FKubject->EV = nullptr;
    } else if (auto *g = dynamic_cast<TEVSan *>(item.get())) {
      if (g->FSan && g->FSan->EV == g)
        g->FSan->EV = nullptr;
    }
  }
  // The records hold plain pointers to objects owned by FItems, so this loop must run before
  // FItems is cleared. The comparisons spare an EV that already belongs to another evaluation.
  for (const auto &rec : FMubjects) {
    for (TEVMexpara *p : rec->Mexparas)
      if (p->FMexpara && p->FMexpara->EV == p)
        p->FMexpara->EV = nullptr;
    if (rec->Maverage && rec->Maverage->FMubject->EV == rec.get())
      rec->Maverage->FMubject->EV = nullptr;
  }
  FSans.clear();
  FKubjects.clear();
  FMubjects.clear();
  FItems.clear();
}

// -1 stands for no class. The aggregate stays as it was until the core's calcEvaluation.
void TEVO::DoOn学生变动(const TStudent *student, int b1, int b2) {
  FCore->onStudentMoved(student->Index(), b1, b2);
}

double TEVO::Calc全科均差() const {
  if (FMubjects.empty())
    return 0;
  double sum = 0;
  for (const auto &rec : FMubjects)
    sum += rec->Maverage->CalcSettled各班功均平均差();
  return sum / double(FMubjects.size());
}

// Weights are all replaced first and the aggregate is then summed once from the stored item
// evaluations, so no spread is recomputed.
void TEVO::RefreshWeights() {
  for (const auto &item : FItems)
    FCore->setWeight(item->CoreIndex(), item->GetEnhance());
  FCore->reSum();
}

// Scatter items have no normaliser and are skipped. The others must be finite and above zero; NaN
// fails the isfinite test. An item that is neither average nor parameter is named by its core
// index plus one.
QStringList TEVO::BadNormalisers() const {
  QStringList bad;
  for (const auto &item : FItems) {
    if (!dynamic_cast<const TEVPCAPC0 *>(item.get()))
      continue;
    const double n = FCore->normaliser(item->CoreIndex());
    if (std::isfinite(n) && n > 0)
      continue;
    if (auto *a = dynamic_cast<const TEVMaverage *>(item.get()))
      bad.append(QStringLiteral("科目“%1”的平均分").arg(a->FMubject->Name));
    else if (auto *p = dynamic_cast<const TEVMexpara *>(item.get()))
      bad.append(QStringLiteral("科目“%1”的分段“%2”").arg(p->FMubject->Name, p->FMexpara->Title()));
    else
      bad.append(QStringLiteral("类别属性值(第%1项)").arg(item->CoreIndex() + 1));
  }
  return bad;
}
