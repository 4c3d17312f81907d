/*
 * Totals one side's deviations and gathers its students. The mark items must already have their
 * students and deviations, and the results add to what is there, so it runs once per side, last in
 * the derivation.
 */
#include "model/mextremeside.h"

#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjects.h"

#include <limits>

void TMextremeSide::Calc全体加总及平均() {
  const TMarkItems &items = Mubject->MarkItems;
  for (int i = 0; i < items.Count(); ++i) {
    TMarkItem *mi = items.Item(i);
    if (mi->MextremeKind != MextremeKind)
      continue;
    MextremeSUM += mi->TiedCount() * mi->Mextreme;
    Students.append(mi->TiedItems);
  }
  MextremeAVG =
      Students.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : MextremeSUM / Students.size();
}

TPBStyle TMextremeSide::PBStyle() const {
  return Mubject->Collection->Inst->PBStyle;
}
