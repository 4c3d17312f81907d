/*
 * Starts the model, then overwrites five normalising constants in its CKBook; ModelStartup has to
 * come first, because the book is dereferenced unchecked.
 */
#include "support/modelglobals.h"

#include "model/ckbook.h"
#include "model/instmanager.h"

void StartModelWithUsableNormalisers() {
  ModelStartup();
  TCKBook &book = *CKBook();
  book.Mubject.Maverage.班均SD = 3.0;
  book.Mubject.MextremeHLSides[TMextremeKind::meH].Mexpara.班积SD增一基数 = 2.0;
  book.Mubject.MextremeHLSides[TMextremeKind::meL].Mexpara.班积SD增一基数 = 2.0;
  book.Kubject.Divisitem.班积SD增一基数 = 15.0;
  book.San.班积SD增一基数 = 4.0;
}
