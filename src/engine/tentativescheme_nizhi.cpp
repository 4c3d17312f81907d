/*
 * Grows one shared deal of students into buckets and reads a segment off it after each batch.
 * GetMexpInfos repeats TryBuildBatch until no group is left; a batch runs TryFirst, then, unless
 * the spread never changed, TryBestAfterFirst, which deals on and takes steps back to the best
 * cut. Each batch continues from the buckets the last one left. Groups pass from the front of
 * m_uneaten to the end of m_in and back the same way, while SettleOneToBan and CancelOneFromBan
 * keep sums, counts and m_banOf in step.
 */
#include "engine/tentativescheme_nizhi.h"

#include "foundation/basics.h"
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/markitem.h"
#include "model/mextremeside.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/student.h"

namespace {
constexpr int kIdStride = 65536; // more than the students a task may hold
int makeId(int group, int pos) {
  // Group 2, position 5 becomes 131077; dividing by the stride gives back 2, the remainder 5. A
  // position must stay below the stride, or the id would run into the next group.
  return group * kIdStride + pos;
}
} // namespace

int TTentativeScheme拟值::TSimGroup::FixedCount() const {
  int n = 0;
  for (const TSimStudent &s : Students)
    n += s.Fixed() ? 1 : 0;
  return n;
}

TTentativeScheme拟值::TTentativeScheme拟值(const QList<TSimGroup> &groups, TMextremeKind side,
                                           int banCount, TPBStyle pbStyle)
    : m_groups(groups), m_side(side), m_pbStyle(pbStyle) {
  m_bans.resize(qMax(banCount, 0));
  for (int g = 0; g < m_groups.size(); ++g)
    m_uneaten.append(g);
}

const TTentativeScheme拟值::TSimStudent &TTentativeScheme拟值::student(int id) const {
  return m_groups[id / kIdStride].Students[id % kIdStride];
}

QList<double> TTentativeScheme拟值::banSums() const {
  QList<double> r;
  r.reserve(m_bans.size());
  for (const TBan &b : m_bans)
    r.append(b.积数SUM);
  return r;
}

void TTentativeScheme拟值::calcSd() {
  m_sd = StdDevOf(banSums());
}

void TTentativeScheme拟值::SettleOneToBan(int id, int banIndex) {
  const TSimStudent &s = student(id);
  TBan &b = m_bans[banIndex];
  b.Students.append(id);
  b.积数SUM += s.Weight;
  m_积数SUM += s.Weight;
  // Only the counters differ for a fixed student; the sums treat both sorts alike.
  if (s.Fixed()) {
    ++b.KwingFixedCount;
    ++m_kwingFixedCount;
  }
  ++m_inStudentCount;
  // The bucket of a free student was partly a random pick, so it must be remembered for a later
  // cancel.
  m_banOf.insert(id, banIndex);
}

void TTentativeScheme拟值::CancelOneFromBan(int id, int banIndex) {
  const TSimStudent &s = student(id);
  TBan &b = m_bans[banIndex];
  b.Students.removeOne(id);
  b.积数SUM -= s.Weight;
  m_积数SUM -= s.Weight;
  if (s.Fixed()) {
    --b.KwingFixedCount;
    --m_kwingFixedCount;
  }
  --m_inStudentCount;
  m_banOf.remove(id);
}

int TTentativeScheme拟值::ChooseBanIndex(int id) const {
  const QList<int> &cands = student(id).Candidates;
  // A student with no candidate class cannot be dealt, and the deal ends with an error.
  if (cands.isEmpty())
    kwRaise(QStringLiteral("TTentativeScheme拟值.ChooseBanIndex"));
  QList<double> sums;
  for (int bi : cands)
    sums.append(m_bans[bi].积数SUM);
  double minimum = 0;
  AIntegers positions;
  MinValueIndexes(sums, minimum, positions);
  // Positions refer to the candidate list, not to the buckets. Candidates 0, 3, 4 with sums 2.0,
  // 1.5, 1.5 give positions 1 and 2, so bucket 3 or 4 is drawn at random.
  return cands[positions[RandomBelow(positions.size())]];
}

void TTentativeScheme拟值::DoSettleKwingFixedStudentsOfMarkItem(int g) {
  const QList<TSimStudent> &ss = m_groups[g].Students;
  for (int i = 0; i < ss.size(); ++i)
    if (ss[i].Fixed())
      SettleOneToBan(makeId(g, i), ss[i].Candidates.first());
}

// Students are placed one by one, so each choice already sees the weight of those before it.
void TTentativeScheme拟值::DoSettleKwing非定死StudentsOfMarkItem(int g) {
  const QList<TSimStudent> &ss = m_groups[g].Students;
  for (int i = 0; i < ss.size(); ++i)
    if (!ss[i].Fixed())
      SettleOneToBan(makeId(g, i), ChooseBanIndex(makeId(g, i)));
}

void TTentativeScheme拟值::DoSettleKwing非定死StudentsOFInMarkItems() {
  for (int g : m_in)
    DoSettleKwing非定死StudentsOfMarkItem(g);
}

void TTentativeScheme拟值::DoCancelKwingFixedStudentsOfMarkItem(int g) {
  const QList<TSimStudent> &ss = m_groups[g].Students;
  for (int i = 0; i < ss.size(); ++i)
    if (ss[i].Fixed())
      CancelOneFromBan(makeId(g, i), ss[i].Candidates.first());
}

void TTentativeScheme拟值::DoCancelKwing非定死StudentsOfMarkItem(int g) {
  const QList<TSimStudent> &ss = m_groups[g].Students;
  for (int i = 0; i < ss.size(); ++i) {
    if (ss[i].Fixed())
      continue;
    const int id = makeId(g, i);
    // Free students that are not in a bucket are passed over.
    const auto it = m_banOf.constFind(id);
    if (it != m_banOf.constEnd())
      CancelOneFromBan(id, it.value());
  }
}

void TTentativeScheme拟值::DoCancelKwing非定死StudentsOFInMarkItems() {
  for (int j = m_in.size() - 1; j >= 0; --j)
    DoCancelKwing非定死StudentsOfMarkItem(m_in[j]);
}

// Deals the first waiting group and reports how the spread of the bucket sums changed. m_uneaten
// must not be empty.
TTentativeScheme拟值::TTryStepwiseSDDirectionAtEnd TTentativeScheme拟值::DoTryStepwise() {
  const double old = m_sd;
  const int m = m_uneaten.first();
  if (m_groups[m].FixedCount() > 0) {
    // Fixed students enter first; the free ones are dealt again around them.
    DoCancelKwing非定死StudentsOFInMarkItems();
    DoSettleKwingFixedStudentsOfMarkItem(m);
    DoSettleKwing非定死StudentsOFInMarkItems();
  }
  DoSettleKwing非定死StudentsOfMarkItem(m);
  calcSd();
  m_uneaten.removeFirst();
  // The group joins m_in only now, so the new deal above covered just the earlier groups and this
  // group's free students came last.
  m_in.append(m);
  if (m_sd > old)
    return sdUp;
  if (m_sd < old)
    return sdDown;
  return sdPlane;
}

// Takes back the last step. If the group had fixed students, the earlier free ones are dealt again
// without them; ties are drawn anew, so the buckets need not equal those before the step.
void TTentativeScheme拟值::CancelTryStepwise() {
  // The group must leave m_in first, otherwise the new deal below would include it again.
  const int m = m_in.takeLast();
  m_uneaten.prepend(m);
  DoCancelKwing非定死StudentsOfMarkItem(m);
  if (m_groups[m].FixedCount() > 0) {
    DoCancelKwingFixedStudentsOfMarkItem(m);
    DoCancelKwing非定死StudentsOFInMarkItems();
    DoSettleKwing非定死StudentsOFInMarkItems();
  }
  calcSd();
}

// Deals groups until no bucket's gain since entry is 0. Gains of 1.2, 0 and 0.8 call for another
// group; 1.2, 0.9 and 0.8 end the phase. At entry every gain is 0, so a waiting group means at
// least one step, and m_in is not empty afterwards.
bool TTentativeScheme拟值::TryFirst(TTryFirstSDTrack &sdt) {
  if (m_uneaten.isEmpty())
    return false;
  const QList<double> noted = banSums();
  auto minIncrease = [&] {
    double mi = 0;
    for (int i = 0; i < m_bans.size(); ++i) {
      const double inc = m_bans[i].积数SUM - noted[i];
      if (i == 0 || inc < mi)
        mi = inc;
    }
    return mi;
  };
  bool first = true;
  while (!m_uneaten.isEmpty() && minIncrease() == 0) {
    // A flat step after the first leaves sdt as it was, so fstIsZero at the end means that every
    // step was flat.
    const TTryStepwiseSDDirectionAtEnd d = DoTryStepwise();
    if (d == sdUp)
      sdt = fstEndUp;
    else if (d == sdDown)
      sdt = fstEndDown;
    else if (first)
      sdt = fstIsZero;
    first = false;
  }
  return true;
}

void TTentativeScheme拟值::TryBestAfterFirst() {
  double best = m_sd;
  int bestItem = m_in.last();
  const QList<double> sums = banSums();
  // This limit is taken once, before further dealing, and does not rise with the buckets.
  const double heaviest = sums.isEmpty() ? 0 : sums[IndexOfMax(sums)];
  while (!m_uneaten.isEmpty()) {
    DoTryStepwise();
    const QList<double> now = banSums();
    // The step that passes the limit is not considered as a cut; it is undone below.
    if (!now.isEmpty() && now[IndexOfMin(now)] > heaviest)
      break;
    // Strictly smaller, so among equal spreads the earliest cut wins. From 0.40, steps giving
    // 0.55, 0.30 and 0.30 choose the second.
    if (m_sd < best) {
      best = m_sd;
      bestItem = m_in.last();
    }
  }
  // The groups taken back return to the front of m_uneaten in their old order, ready for the next
  // batch.
  while (m_in.last() != bestItem)
    CancelTryStepwise();
}

TMexpInfo TTentativeScheme拟值::GenMexpInfo() const {
  // The last dealt group sets the boundary, but the count covers all batches: 12 students, then 9
  // more, give segments of 12 and 21.
  const TSimGroup &g = m_groups[m_in.last()];
  return GenAutoMexpInfo(m_side, m_pbStyle, TPVStyle::pvs拟值, g.Mark, g.OrderMEX,
                         m_inStudentCount);
}

bool TTentativeScheme拟值::TryBuildBatch(TMexpInfo &info) {
  TTryFirstSDTrack sdt = fstIsZero;
  if (!TryFirst(sdt))
    return false;
  if (sdt != fstIsZero)
    TryBestAfterFirst();
  info = GenMexpInfo();
  return true;
}

QList<TMexpInfo> TTentativeScheme拟值::GetMexpInfos() {
  QList<TMexpInfo> r;
  if (m_bans.isEmpty())
    return r;
  TMexpInfo info;
  // This ends because each batch keeps at least the groups of its first phase.
  while (TryBuildBatch(info))
    r.append(info);
  return r;
}

QList<TMexpInfo> GenMexpInfosBy拟值(const TMubject *mubject, TMextremeKind side) {
  const TInst *inst = mubject->Collection->Inst;
  const double sideAvg = mubject->Side(side)->MextremeAVG;
  QList<TTentativeScheme拟值::TSimGroup> groups;
  for (TMarkItem *mi : GetMextremeMarkItems(mubject, side)) {
    TTentativeScheme拟值::TSimGroup g;
    g.Mark = mi->Mark;
    g.OrderMEX = mi->OrderMEX();
    for (TStudent *s : mi->TiedItems) {
      TTentativeScheme拟值::TSimStudent ss;
      // A deviation of 12 against a side average of 8 weighs 1.5.
      ss.Weight = mi->Mextreme / sideAvg;
      // Class indexes serve directly as bucket indexes, so they must lie below banCount. Without a
      // short list the candidates stay empty and ChooseBanIndex raises.
      if (s->KwingShortList)
        for (TBan *b : s->KwingShortList->Items())
          ss.Candidates.append(b->Index());
      g.Students.append(ss);
    }
    groups.append(g);
  }
  const int banCount = inst->Bans() ? inst->Bans()->Count() : 0;
  TTentativeScheme拟值 scheme(groups, side, banCount, mubject->Side(side)->PBStyle());
  return scheme.GetMexpInfos();
}
