/*
 * Derives a subject's figures from its students' marks and keeps the links between composite
 * subjects and the subjects they are computed from. DeriveAfterStudentsLoaded is the main path,
 * and its steps build on each other: marks, distinct mark items, student links, ranks, average,
 * spread, deviations, then the two sides. Several steps append to lists, so it expects a subject
 * not derived before. The marks of the subjects named in a formula must be in place before the
 * composite one is derived.
 */
#include "model/mubject.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "model/inst.h"
#include "model/mextremeside.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/student.h"

#include <limits>

TMubject::TMubject(TMubjects *collection, const QString &name, TMubjectKind kind)
    : Collection(collection), MubjectKind(kind), Name(name), MarkItems(this) {
  MextremeHLSides[meL] = std::make_unique<TMextremeSide>(this, meL);
  MextremeHLSides[meH] = std::make_unique<TMextremeSide>(this, meH);
  Mexpr = std::make_unique<TMubjectMexpr>(this);
}

TMubject::~TMubject() {
  // The segment list goes first because clearing it resets pointers in the sides and lowers the
  // task's published count, so the sides, the collection and the task must still exist.
  Mexpr.reset();
  MextremeHLSides[meH].reset();
  MextremeHLSides[meL].reset();
  XMsDirectBasedMe.clear();
  Students.clear();
  MarkItems.Clear();
}

void TMubject::SetXMFormula(const TXMFormula &formula) {
  QList<int> added, removed, changedOld, changedNew;
  if (TXMFormulaHelper::CompareTo(m_formula, formula, added, removed, changedOld, changedNew))
    return;
  // The removed positions refer to the old formula and the added ones to the new, so the links are
  // changed before m_formula is replaced.
  for (int j : removed)
    m_formula[j].GeneMubject->XMsDirectBasedMe.removeAll(this);
  for (int i : added)
    formula[i].GeneMubject->XMsDirectBasedMe.append(this);
  m_formula = formula;
}

int TMubject::Index() const {
  return Collection->IndexOf(this);
}

bool TMubject::IsOM() const {
  return Collection->Inst->OMubject == this;
}

void TMubject::DeriveAfterStudentsLoaded() {
  if (IsXM())
    CalcXMarks();
  BuildMarkItems();
  BandMarkItems();
  MarkItems.CalcOrderHL();
  MarkItems.CalcOrderLH();
  CalcMark全体加总及平均();
  CalcMarkSd();
  MarkItems.GetMextreme();
  MextremeHLSides[meH]->Calc全体加总及平均();
  MextremeHLSides[meL]->Calc全体加总及平均();
}

void TMubject::CalcXMarks() {
  const int mi = Index();
  for (TStudent *s : Collection->Inst->Students()) {
    TStudentMubject &e = s->Mubjects[mi];
    e.MarkIsNull = false;
    e.MarkValue = 0;
    for (const TXMFormulaTerm &t : m_formula) {
      const TStudentMubject &g = s->Mubjects[t.GeneMubject->Index()];
      // One missing mark makes the whole result null and drops the partial sum. Otherwise
      // coefficients 1 and 0.5 with marks 80 and 60 give 110.
      if (g.MarkIsNull) {
        e.MarkIsNull = true;
        e.MarkValue = 0;
        break;
      }
      e.MarkValue += t.Coefficient * g.MarkValue;
    }
  }
}

void TMubject::BuildMarkItems() {
  const int mi = Index();
  for (TStudent *s : Collection->Inst->Students()) {
    const TStudentMubject &e = s->Mubjects[mi];
    if (!e.MarkIsNull)
      MarkItems.GetItem(e.MarkValue, true);
  }
}

void TMubject::BandMarkItems() {
  const int mi = Index();
  for (TStudent *s : Collection->Inst->Students()) {
    TStudentMubject &e = s->Mubjects[mi];
    if (e.MarkIsNull)
      continue;
    // BuildMarkItems must have run on the same marks, so that this lookup, which does not create
    // items, finds one.
    e.MarkItem = MarkItems.GetItem(e.MarkValue, false);
    e.MarkItem->TiedItems.append(s);
    Students.append(s);
  }
}

QList<double> TMubject::GetADoublesOfMark() const {
  const int mi = Index();
  QList<double> r;
  r.reserve(Students.size());
  for (TStudent *s : Students)
    r.append(s->Mubjects[mi].MarkValue);
  return r;
}

void TMubject::CalcMark全体加总及平均() {
  const QList<double> marks = GetADoublesOfMark();
  MarkSUM = 0;
  for (double m : marks)
    MarkSUM += m;
  // Without marks the average keeps its initial 0, which avoids dividing by zero.
  if (marks.isEmpty())
    return;
  // Equal marks average to exactly that mark, so that rounding does not put them on a side.
  if (MarkItems.Count() == 1)
    Maverage = MarkItems.First()->Mark;
  else
    Maverage = MarkSUM / marks.size();
}

void TMubject::CalcMarkSd() {
  MarkSd = StdDevOf(GetADoublesOfMark());
}

// The items are in descending order, so looking at the first and the last is enough to know that
// both sides have marks.
bool TMubject::HasMextreme截止分点() const {
  return MarkItems.Count() >= 2 && MarkItems.First()->Mark > Maverage &&
         MarkItems.Last()->Mark < Maverage;
}

TMarkItem *TMubject::CalcMextreme截止分点(TMextremeKind kind) const {
  switch (kind) {
  case meH:
    return CalcMextreme截止分点_MEH();
  case meL:
    return CalcMextreme截止分点_MEL();
  default:
    kwRaise(QStringLiteral("TMubject.CalcMextreme截止分点"));
  }
}

// Walks down from the highest mark and keeps the last one still above the average. For marks 90,
// 80, 60 and 50 the average is 70 and the result is 80; the low-side walk, coming up from the
// bottom, gives 60. Both walks raise unless each side has a mark.
TMarkItem *TMubject::CalcMextreme截止分点_MEH() const {
  TMarkItem *last = nullptr;
  for (int i = 0; i < MarkItems.Count() && MarkItems.Item(i)->Mark > Maverage; ++i)
    last = MarkItems.Item(i);
  if (!last || !HasMextreme截止分点())
    kwRaise(QStringLiteral("TMubject.CalcMextreme截止分点"));
  return last;
}

TMarkItem *TMubject::CalcMextreme截止分点_MEL() const {
  TMarkItem *last = nullptr;
  for (int i = MarkItems.Count() - 1; i >= 0 && MarkItems.Item(i)->Mark < Maverage; --i)
    last = MarkItems.Item(i);
  if (!last || !HasMextreme截止分点())
    kwRaise(QStringLiteral("TMubject.CalcMextreme截止分点"));
  return last;
}
