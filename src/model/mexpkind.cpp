/*
 * Maps a subject's two sides to the automatic segment kinds and back; the two switches are
 * inverses, so a change to one needs the matching change in the other.
 */
#include "model/mexpkind.h"

#include "foundation/kwerror.h"

TMexpKind TMextremeKindHelper::ToMexpKind(TMextremeKind k) {
  switch (k) {
  case meH:
    return mexpkAutoH;
  case meL:
    return mexpkAutoL;
  default:
    kwRaise(QStringLiteral("TMextremeKindHelper.ToMexpKind"));
  }
}

TMextremeKind TMexpKindHelper::ToMextremeKind_WhenAuto(TMexpKind k) {
  switch (k) {
  case mexpkAutoH:
    return meH;
  case mexpkAutoL:
    return meL;
  default:
    kwRaise(QStringLiteral("TMexpKindHelper.ToMextremeKind_WhenAuto"));
  }
}
