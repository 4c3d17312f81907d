/*
 * Copies the profile's normalising constants into the book, the H value to side meH and the L
 * value to meL.
 */
#include "model/ckbook.h"

void TCKBook::LoadFromCKInfo(const TCKInfo &info) {
  Mubject.Maverage.班均SD = info.Maverage_班均SD;
  Mubject.MextremeHLSides[TMextremeKind::meH].Mexpara.班积SD增一基数 = info.HMexpara_班积SD增一基数;
  Mubject.MextremeHLSides[TMextremeKind::meL].Mexpara.班积SD增一基数 = info.LMexpara_班积SD增一基数;
  Kubject.Divisitem.班积SD增一基数 = info.Divisitem_班积SD增一基数;
  San.班积SD增一基数 = info.San_班积SD增一基数;
}
