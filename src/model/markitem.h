#pragma once
// The distinct marks of one subject: each mark item holds the students with exactly that
// mark, its competition ranks from the top and from the bottom, and its deviation from the
// subject's average. A subject's items are kept in strictly descending order of mark;
// marks compare exactly.

#include "model/mexpkind.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TMubject;
class TMarkItems;
class TMexpara;
class TStudent;

class TMarkItem {
public:
  TMarkItem(TMubject *mubject, TMarkItems *collection, double mark);

  TMubject *Mubject;
  TMarkItems *Collection;
  double Mark;
  // meH: OrderHL, the rank from the top (1 + students with a strictly higher mark);
  // meL: OrderLH, the rank from the bottom. The me0 entry is not used.
  TMekArray<int> HLOrders;
  TMextremeKind MextremeKind = me0;
  double Mextreme = 0;         // Mark - the subject's average
  QList<TStudent *> TiedItems; // the students with exactly this mark, in student order
  QList<TMexpara *> Mexparas;  // the segment parameters whose range holds this mark

  int OrderHL() const { return HLOrders[meH]; }
  int OrderLH() const { return HLOrders[meL]; }
  int TiedCount() const { return TiedItems.size(); }
  // The rank on the mark's own side; raises "TMarkItem.GetMEOrder" at the average.
  int OrderMEX() const;
  // Sets Mextreme and MextremeKind from the subject's current average.
  void CalcMextreme();
  // The tied students whose candidate classes hold more than one class.
  int GetKwing非定死Count() const;
};

class TMarkItems {
public:
  explicit TMarkItems(TMubject *mubject) : Mubject(mubject) {}

  TMubject *Mubject;

  int Count() const { return static_cast<int>(m_items.size()); }
  TMarkItem *Item(int i) const { return m_items[static_cast<size_t>(i)].get(); }
  TMarkItem *First() const { return m_items.front().get(); }
  TMarkItem *Last() const { return m_items.back().get(); }
  QList<TMarkItem *> ToList() const;

  // Scans from the top: an item equal to mark is found; at the first item below mark the
  // scan stops with that position for an insertion; past the end the position is Count().
  bool FindItem(double mark, TMarkItem *&item, int &insertPos) const;
  // The item of mark; when absent it is inserted (insertWhenMissing) or
  // "TMarkItems.GetItem(<mark>)" is raised.
  TMarkItem *GetItem(double mark, bool insertWhenMissing);
  TMarkItem *InsertMark(int pos, double mark);

  void CalcOrderHL();
  void CalcOrderLH();
  // Every item's CalcMextreme.
  void GetMextreme();
  void Clear() { m_items.clear(); }

private:
  std::vector<std::unique_ptr<TMarkItem>> m_items;
};
