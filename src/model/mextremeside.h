#pragma once
// One side of a subject: the students whose mark lies above (meH) or below (meL) the
// subject's average, with their summed and average deviation from it, and, while the
// side's automatic segment family is in use, that family's parameter list.

#include "model/mexpkind.h"
#include "service/scunit.h"

#include <QList>

class TMubject;
class TMexpara;
class TStudent;

class TMextremeSide {
public:
  TMextremeSide(TMubject *mubject, TMextremeKind kind) : Mubject(mubject), MextremeKind(kind) {}

  TMubject *Mubject;
  TMextremeKind MextremeKind;
  double MextremeSUM = 0;
  double MextremeAVG = 0;
  QList<TStudent *> Students;
  // The parameters of the side's automatic family while it is in use, else none.
  QList<TMexpara *> *AutoMexparas = nullptr;

  // Sums tied count x deviation over the subject's items of this side (most extreme mark
  // first on the high side, descending on both) and appends their students; an empty side
  // has a not-a-number average.
  void Calc全体加总及平均();
  // The task's mark or rank style.
  TPBStyle PBStyle() const;
};
