#pragma once
// One segment parameter of one subject: the subject's mark items inside a segment item's
// range and their students, with their summed and average deviation from the subject's
// average. It exists only while its item is in use and never changes while it exists.

#include "model/mexpinfo.h"

#include <QList>
#include <memory>

class TMarkItem;
class TMubject;
class TStudent;
class TEVMexpara;

class TMexpara {
public:
  // Collects the subject's mark items inside info's range. A member of an automatic family
  // owns its record (ownsInfo) and takes its position from the side's family list.
  TMexpara(TMubject *mubject, PMexpInfo info, bool ownsInfo);
  ~TMexpara();
  TMexpara(const TMexpara &) = delete;
  TMexpara &operator=(const TMexpara &) = delete;

  TMubject *Mubject;
  int MubjectIndex;
  PMexpInfo MexpInfo;
  int IndexInAmily = -1; // position in its family, -1 outside a family
  QList<TMarkItem *> MarkItems;
  QList<TStudent *> Students;
  double MextremeSUM = 0;
  double MextremeAVG = 0;
  double 符涉Ratio = 0; // NOA / the subject's NOS
  TEVMexpara *EV = nullptr;

  int NOA() const { return Students.size(); }
  TMexpKind MexpKind() const { return MexpInfo->MexpKind; }
  QString Title() const { return MexpInfo->CalcTitle(); }

private:
  std::unique_ptr<TMexpInfo> m_ownInfo;
};
