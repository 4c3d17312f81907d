/*
 * Keeps a subject's distinct marks in descending order and derives ranks and deviations from them.
 * GetItem inserts at the position FindItem reports, which keeps the order the rank walks rely on.
 * Ranks and deviations are stored, so they must be calculated again after the tied students or the
 * average change.
 */
#include "model/markitem.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/mubject.h"
#include "model/student.h"

TMarkItem::TMarkItem(TMubject *mubject, TMarkItems *collection, double mark)
    : Mubject(mubject), Collection(collection), Mark(mark) {}

int TMarkItem::OrderMEX() const {
  // A mark at the average belongs to neither side, so callers must exclude me0 first.
  if (MextremeKind == me0)
    kwRaise(QStringLiteral("TMarkItem.GetMEOrder"));
  return HLOrders[MextremeKind];
}

void TMarkItem::CalcMextreme() {
  Mextreme = Mark - Mubject->Maverage;
  MextremeKind = Mextreme > 0 ? meH : (Mextreme < 0 ? meL : me0);
}

int TMarkItem::GetKwing非定死Count() const {
  int n = 0;
  for (TStudent *s : TiedItems)
    if (!s->KwingIsFixed())
      ++n;
  return n;
}

QList<TMarkItem *> TMarkItems::ToList() const {
  QList<TMarkItem *> r;
  r.reserve(Count());
  for (const auto &p : m_items)
    r.append(p.get());
  return r;
}

bool TMarkItems::FindItem(double mark, TMarkItem *&item, int &insertPos) const {
  item = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TMarkItem *mi = Item(i);
    if (mi->Mark == mark) {
      item = mi;
      insertPos = i;
      return true;
    }
    // Among 90, 80 and 70, a search for 85 stops at 80 with position 1.
    if (mi->Mark < mark) {
      insertPos = i;
      return false;
    }
  }
  insertPos = Count();
  return false;
}

TMarkItem *TMarkItems::GetItem(double mark, bool insertWhenMissing) {
  TMarkItem *item = nullptr;
  int pos = 0;
  if (FindItem(mark, item, pos))
    return item;
  if (!insertWhenMissing)
    kwRaise(QStringLiteral("TMarkItems.GetItem(%1)").arg(formatNumber(mark)));
  return InsertMark(pos, mark);
}

TMarkItem *TMarkItems::InsertMark(int pos, double mark) {
  // pos is not checked against the order. Pointers to existing items stay valid, since only their
  // owners move.
  auto it = m_items.insert(m_items.begin() + pos, std::make_unique<TMarkItem>(Mubject, this, mark));
  return it->get();
}

void TMarkItems::CalcOrderHL() {
  // Tied counts of 2, 1 and 3 from the top give ranks 1, 3 and 4.
  int c = 0;
  for (const auto &mi : m_items) {
    mi->HLOrders[meH] = c + 1;
    c += mi->TiedCount();
  }
}

void TMarkItems::CalcOrderLH() {
  // The same counts walked from the bottom give 1, 4 and 5.
  int c = 0;
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    (*it)->HLOrders[meL] = c + 1;
    c += (*it)->TiedCount();
  }
}

void TMarkItems::GetMextreme() {
  for (const auto &mi : m_items)
    mi->CalcMextreme();
}
