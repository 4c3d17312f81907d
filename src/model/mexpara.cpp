/*
 * Links a segment parameter with the mark items in its range, in both directions, and totals their
 * deviations once. Tied students and deviations must be ready before construction, as nothing is
 * recalculated later.
 */
#include "model/mexpara.h"

#include "model/markitem.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"

TMexpara::TMexpara(TMubject *mubject, PMexpInfo info, bool ownsInfo)
    : Mubject(mubject), MubjectIndex(mubject->Index()), MexpInfo(info) {
  if (ownsInfo)
    m_ownInfo.reset(info);
  if (TMexpKindHelper::IsAuto(info->MexpKind)) {
    const TMexparaList *family =
        mubject->Mexpr->AutoMexparasHL[TMexpKindHelper::ToMextremeKind_WhenAuto(info->MexpKind)];
    // The family's size becomes the position, so the first member gets 0.
    IndexInAmily = family ? family->size() : 0;
  }
  for (int i = 0; i < mubject->MarkItems.Count(); ++i) {
    TMarkItem *mi = mubject->MarkItems.Item(i);
    if (!info->CheckWithin(mi))
      continue;
    MarkItems.append(mi);
    Students.append(mi->TiedItems);
    MextremeSUM += mi->TiedCount() * mi->Mextreme;
    mi->Mexparas.append(this);
  }
  if (NOA() > 0)
    MextremeAVG = MextremeSUM / NOA();
  if (mubject->NOS() > 0)
    符涉Ratio = static_cast<double>(NOA()) / mubject->NOS();
}

// The mark items must still exist here, because each drops its back pointer.
TMexpara::~TMexpara() {
  for (TMarkItem *mi : MarkItems)
    mi->Mexparas.removeOne(this);
}
