/*
 * Turns the tie groups of one side into a growing series of head-count segments. The constructor
 * adds up group sizes once and stores the boundary points; GetMexpInfos then walks these points,
 * sometimes puts an extra cut before one, and has GenAutoMexpInfo build each segment.
 */
#include "engine/tentativescheme_jishu.h"

#include "model/ban.h"
#include "model/inst.h"
#include "model/markitem.h"
#include "model/mextremeside.h"
#include "model/mubject.h"
#include "model/mubjects.h"

QList<TMarkItem *> GetMextremeMarkItems(const TMubject *mubject, TMextremeKind side) {
  QList<TMarkItem *> r;
  const TMarkItems &items = mubject->MarkItems;
  // Each loop stops at the first item of another kind, so the side's items must lie together at
  // their end of the list.
  if (side == meH) {
    for (int i = 0; i < items.Count() && items.Item(i)->MextremeKind == meH; ++i)
      r.append(items.Item(i));
  } else if (side == meL) {
    for (int i = items.Count() - 1; i >= 0 && items.Item(i)->MextremeKind == meL; --i)
      r.append(items.Item(i));
  }
  return r;
}

TMexpInfo GenAutoMexpInfo(TMextremeKind side, TPBStyle pbStyle, TPVStyle pvStyle, double mark,
                          int orderMEX, int count) {
  TMexpInfo e;
  e.MexpKind = TMextremeKindHelper::ToMexpKind(side);
  e.IsAmily = false;
  e.PBStyle = pbStyle;
  e.PVStyle = pvStyle;
  e.顺倒DR = side == meH ? 1 : -1;
  e.SpecifiedTitle = (side == meH ? QStringLiteral("前") : QStringLiteral("后")) +
                     QString::number(count) + QStringLiteral("人");
  if (pbStyle == TPBStyle::pbs分值)
    e.Interval = side == meH ? TInterval::Create左闭(mark) : TInterval::Create右闭(mark);
  else
    e.Interval = TInterval::Create右闭(orderMEX);
  return e;
}

bool TTentativeScheme计数::T大界点Info::Check跨越自然段(int k) const {
  // Positions form blocks 1..k, k+1..2k and so on. With k = 10, a group at 9..11 gives 0 and 1 and
  // crosses; one at 11..20 gives 1 and 1 and does not.
  return (起始人序 - 1) / k != (截止人序 - 1) / k;
}

TTentativeScheme计数::TTentativeScheme计数(const QList<TSideTieGroup> &groups, TMextremeKind side,
                                           int k, int nStudents, TPBStyle pbStyle, TPVStyle pvStyle)
    : m_groups(groups), m_side(side), m_k(k), m_nStudents(nStudents), m_pbStyle(pbStyle),
      m_pvStyle(pvStyle) {
  build大界点Infos();
}

void TTentativeScheme计数::build大界点Infos() {
  // Without classes there are no points, hence no segments and no division by zero in the checks.
  if (m_k <= 0)
    return;
  int sum = 0;
  for (int g = 0; g < m_groups.size(); ++g) {
    const int t = m_groups[g].TiedCount;
    // Some rank position from sum + 1 to sum + t is a multiple of k.
    if ((sum + t) / m_k > sum / m_k) {
      T大界点Info p;
      p.Prior = m_points.size() - 1;
      p.MarkItem = g;
      p.起始人序 = sum + 1;
      p.截止人序 = sum + t;
      // The first point counts everybody before it. With a previous point ending at 11 and this
      // one starting at 19, 18 - 11 = 7 persons lie between.
      p.前小点人数 = p.起始人序 - 1 - (p.Prior >= 0 ? m_points[p.Prior].截止人序 : 0);
      m_points.append(p);
    }
    sum += t;
  }
}

bool TTentativeScheme计数::Check前大界点部分后溢(const T大界点Info &p) const {
  return p.Prior >= 0 && m_points[p.Prior].截止人序 % m_k != 0;
}

bool TTentativeScheme计数::Check前小点末位补划段(const T大界点Info &p, int &aSmallPoint) const {
  // Take k = 10 and a point at 23..31: if the previous one ended at 21, it ran over its block, so
  // the single person at 22 gets a cut. Had it ended at 20 with the point at 22..31, the one
  // person at 21 would get none.
  if (p.前小点人数 > 0 && p.Check跨越自然段(m_k) &&
      (Check前大界点部分后溢(p) || p.前小点人数 > 1)) {
    // Persons in between mean that this group exists and is not the previous point itself.
    aSmallPoint = p.MarkItem - 1;
    return true;
  }
  return false;
}

TMexpInfo TTentativeScheme计数::GenMexpInfo(int group, int count) const {
  const TSideTieGroup &g = m_groups[group];
  return GenAutoMexpInfo(m_side, m_pbStyle, m_pvStyle, g.Mark, g.OrderMEX, count);
}

QList<TMexpInfo> TTentativeScheme计数::GetMexpInfos() const {
  QList<TMexpInfo> r;
  for (const T大界点Info &p : m_points) {
    int small = -1;
    // The extra cut goes first, which keeps the head counts ascending.
    if (Check前小点末位补划段(p, small))
      r.append(GenMexpInfo(small, p.起始人序 - 1));
    r.append(GenMexpInfo(p.MarkItem, p.截止人序));
    // The test follows the append, so the first point past a quarter still counts: of 200
    // students, points ending at 48 and 61 both stay, later ones do not.
    if (p.截止人序 > m_nStudents / 4.0)
      break;
  }
  return r;
}

QList<TMexpInfo> GenMexpInfosBy计数(const TMubject *mubject, TMextremeKind side, TPVStyle pvStyle) {
  QList<TSideTieGroup> groups;
  for (TMarkItem *mi : GetMextremeMarkItems(mubject, side))
    groups.append({mi->Mark, mi->OrderMEX(), mi->TiedCount()});
  const TInst *inst = mubject->Collection->Inst;
  const int banCount = inst->Bans() ? inst->Bans()->Count() : 0;
  TTentativeScheme计数 scheme(groups, side, banCount, inst->Students().size(),
                              mubject->Side(side)->PBStyle(), pvStyle);
  return scheme.GetMexpInfos();
}
