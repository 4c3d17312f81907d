#pragma once
// Automatic segments by simulated value: the side's students are dealt, tie group by tie
// group from the most extreme mark inward, into one bucket per class, each weighing its
// deviation from the average relative to the side's average deviation. A cut is made where
// the buckets are most even before the lightest bucket overtakes the heaviest one of the
// first phase. The cuts are nested and the last covers the whole side. The deal is random
// and respects the students' candidate classes, so families differ from run to run.

#include "engine/tentativescheme_jishu.h"

#include <QHash>
#include <QList>

class TTentativeScheme拟值 {
public:
  // One student of the side: its weight and its candidate classes (bucket indexes, in
  // group order); a student with one candidate is fixed.
  struct TSimStudent {
    double Weight = 0;
    QList<int> Candidates;
    bool Fixed() const { return Candidates.size() == 1; }
  };
  // One tie group with its students in tie order.
  struct TSimGroup {
    double Mark = 0;
    int OrderMEX = 0;
    QList<TSimStudent> Students;
    int FixedCount() const;
  };
  // One bucket per class.
  struct TBan {
    QList<int> Students; // student ids (group * 65536 + position)
    int KwingFixedCount = 0;
    double 积数SUM = 0;
  };
  enum TTryStepwiseSDDirectionAtEnd { sdUp, sdDown, sdPlane };
  enum TTryFirstSDTrack { fstEndUp, fstEndDown, fstIsZero };

  TTentativeScheme拟值(const QList<TSimGroup> &groups, TMextremeKind side, int banCount,
                       TPBStyle pbStyle);

  QList<TMexpInfo> GetMexpInfos();

  // The deal's state, for inspection.
  const QList<TBan> &Bans() const { return m_bans; }
  const QList<int> &InMarkItems() const { return m_in; }
  int InStudentCount() const { return m_inStudentCount; }
  double Sd() const { return m_sd; }

  TTryStepwiseSDDirectionAtEnd DoTryStepwise();
  void CancelTryStepwise();
  bool TryFirst(TTryFirstSDTrack &sdt);
  void TryBestAfterFirst();
  bool TryBuildBatch(TMexpInfo &info);

private:
  const TSimStudent &student(int id) const;
  void SettleOneToBan(int id, int banIndex);
  void CancelOneFromBan(int id, int banIndex);
  int ChooseBanIndex(int id) const;
  void DoSettleKwingFixedStudentsOfMarkItem(int g);
  void DoSettleKwing非定死StudentsOfMarkItem(int g);
  void DoSettleKwing非定死StudentsOFInMarkItems();
  void DoCancelKwingFixedStudentsOfMarkItem(int g);
  void DoCancelKwing非定死StudentsOfMarkItem(int g);
  void DoCancelKwing非定死StudentsOFInMarkItems();
  QList<double> banSums() const;
  void calcSd();
  TMexpInfo GenMexpInfo() const;

  QList<TSimGroup> m_groups;
  TMextremeKind m_side;
  TPBStyle m_pbStyle;
  QList<TBan> m_bans;
  QList<int> m_uneaten; // group indexes not yet dealt, most extreme first
  QList<int> m_in;      // dealt group indexes, in dealing order
  int m_inStudentCount = 0;
  QHash<int, int> m_banOf; // dealt student id -> its bucket
  int m_kwingFixedCount = 0;
  double m_积数SUM = 0;
  double m_sd = 0;
};

// The simulated-value family of one side of a subject of the current task. Needs the
// students' candidate classes (during a division run).
QList<TMexpInfo> GenMexpInfosBy拟值(const TMubject *mubject, TMextremeKind side);
