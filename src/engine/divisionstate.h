#pragma once
// The division as the engine sees it during a run: classes (equal share or specified
// size), candidate class groups, each student's group and class, bundles, and the four
// placement primitives, which keep every student's class and every class's size together
// and notify the evaluation core of each moved student. Students are positions in the
// task's student list, classes positions in its class list (at most 127).
//
// The task objects are written back once the run is over (see the division operations);
// the engine itself never touches them.

#include "engine/evalcore.h"

#include <QList>

#include <array>
#include <cstdint>
#include <vector>

class TDivisionState {
public:
  struct ClassInfo {
    int specifiedSize; // -1: an equal-share class
    bool isEqualShare() const { return specifiedSize == -1; }
  };
  struct Group {
    QList<int> classes;          // in group order
    QList<int> specifiedClasses; // the specified-size classes, in group order
    std::array<std::uint64_t, 2> mask{};
    double equalShareIdeal = 0; // ideal total of the equal-share classes
    int specifiedTotal = 0;     // total of the specified sizes
    bool contains(int c) const { return (mask[size_t(c >> 6)] >> (c & 63)) & 1u; }
  };

  TDivisionState(TEvalCore &core, const QList<ClassInfo> &classes);

  // --- Building ---
  int addGroup(const QList<int> &classes, double equalShareIdeal, int specifiedTotal);
  // -1: the student has no candidate class.
  void setStudentGroup(int student, int group);
  // Members in member order; the bundle uses the group of its first member.
  int addBundle(const QList<int> &members);

  // --- Read access ---
  TEvalCore &core() const { return m_core; }
  int classCount() const { return int(m_classes.size()); }
  int studentCount() const { return int(m_class.size()); }
  const ClassInfo &classInfo(int c) const { return m_classes[size_t(c)]; }
  int classOf(int student) const { return m_class[size_t(student)]; }
  int settledCount(int c) const { return m_settled[size_t(c)]; }
  int groupOf(int student) const { return m_group[size_t(student)]; }
  const Group &group(int g) const { return m_groups[size_t(g)]; }
  int groupCount() const { return int(m_groups.size()); }
  int bundleOf(int student) const { return m_bundle[size_t(student)]; }
  int bundleCount() const { return int(m_bundles.size()); }
  const QList<int> &bundle(int k) const { return m_bundles[size_t(k)]; }
  // Number of classes that two groups have in common.
  int sharedClasses(int g1, int g2) const;
  const std::vector<std::int8_t> &classes() const { return m_class; }
  const std::vector<int> &settledCounts() const { return m_settled; }

  // --- Class-group selections ---
  // The equal-share classes of the group with the fewest placed students, in group order.
  QList<int> minEqualShareClasses(int g) const;
  // The specified-size classes with the lowest fill rate (exact comparison), in order.
  QList<int> minFillRateSpecifiedClasses(int g) const;
  // Placed students of the equal-share (specified-size) classes over their ideal total.
  double equalShareFillRate(int g) const;
  double specifiedFillRate(int g) const;
  bool hasEqualShareClass(int g) const;

  // --- Placement primitives ---
  // Students without class into the target, in order.
  void putStudents(const int *students, int count, int target, bool evaluate);
  // Students of one class (that of the first) into the target.
  void moveStudents(const int *students, int count, int target, bool evaluate);
  // Side 0 (all in class A) to B, then side 1 (all in class B) to A; always evaluates.
  void swapStudentGroups(const int *side0, int count0, const int *side1, int count1);
  // The moves swapStudentGroups would make.
  int swapMoves(const int *side0, int count0, const int *side1, int count1,
                TEvalCore::Move *moves) const;
  // Puts students back to where a checkpoint of the given moves found them (after
  // TEvalCore::restoreCheckpoint).
  void undoMoves(const TEvalCore::Move *moves, int count);

private:
  void relocate(int student, int to);

  TEvalCore &m_core;
  std::vector<ClassInfo> m_classes;
  std::vector<Group> m_groups;
  std::vector<std::int8_t> m_class;
  std::vector<int> m_settled;
  std::vector<int> m_group;
  std::vector<int> m_bundle;
  std::vector<QList<int>> m_bundles;
};
