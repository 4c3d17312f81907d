#pragma once
// The kinds of segment items and the sides of a subject, with the conversions between them.
//
// A subject's students split into the high side (marks above the subject's average), the
// marks exactly at the average and the low side. Many per-side values come in threes,
// indexed by the side kind; the middle entry is never used.

#include "model/mextremekind.h"

// The sides are named meH, me0 and meL throughout the model and the engine.
using enum TMextremeKind;

// The kinds of segment items: the two automatic families (high and low side), the items of
// the account's predefined definitions and the operator's own ranges.
enum TMexpKind { mexpkAutoH, mexpkAutoL, mexpkPreDefined, mexpkUserDefined };

namespace TMextremeKindHelper {
// meH -> mexpkAutoH, meL -> mexpkAutoL; me0 raises "TMextremeKindHelper.ToMexpKind".
TMexpKind ToMexpKind(TMextremeKind k);
} // namespace TMextremeKindHelper

namespace TMexpKindHelper {
// mexpkAutoH -> meH, mexpkAutoL -> meL; any other kind raises
// "TMexpKindHelper.ToMextremeKind_WhenAuto".
TMextremeKind ToMextremeKind_WhenAuto(TMexpKind k);
// The kind is one of the two automatic ones.
inline bool IsAuto(TMexpKind k) {
  return k == mexpkAutoH || k == mexpkAutoL;
}
} // namespace TMexpKindHelper
