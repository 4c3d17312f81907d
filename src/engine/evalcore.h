#pragma once
// The numeric core of the balance evaluation, over flat arrays.
//
// Every balanced quantity is one item: the class averages of a subject (ClassAverage),
// the per-class totals of a mark range or of an attribute value against their targets
// (ClassShare), or the same-class pairs of a scatter group (Scatter). Each student has a
// flat list of the items it touches, with its value for each; a move of a student
// updates only those items. Item statistics are kept with running sums, so that the
// spread of an item is found without a walk over the classes:
//   ClassAverage: over the classes with contributors, sum and sum of squares of
//     (average - reference); the empty classes (average -1.0) enter in closed form;
//   ClassShare: over all classes, sum of d^2 and of d * t with d = total - target t,
//     so that the spread against targets scaled by any factor follows from them.
// The aggregate keeps the weighted sum: an item that changes takes back exactly the
// contribution it added, and stale items are recomputed in item order.
//
// A list of moves can also be scored without being applied (scoreMoves): the result is
// bit for bit the aggregate that applying the moves and evaluating would give, because
// both run the same update routines, once on the item state and once on a scratch copy.
// oracleEvaluation() recomputes everything from the students' classes with two-pass
// formulas; tests hold the running figures against it.

#include <QList>

#include <cstdint>
#include <limits>
#include <vector>

class TEvalScratch;
class TEvalCheckpoint;

class TEvalCore {
public:
  enum class ItemKind : std::uint8_t { ClassAverage, ClassShare, Scatter };

  // One move of one student: from class b1 to class b2 (-1 = no class).
  struct Move {
    int student;
    int b1;
    int b2;
  };

  // The aggregate is rebuilt from the stored contributions after this many removals.
  static constexpr int kRebuildAfterRemovals = 100000;

  TEvalCore(int classCount, int studentCount);
  ~TEvalCore();
  TEvalCore(const TEvalCore &) = delete;
  TEvalCore &operator=(const TEvalCore &) = delete;

  // --- Building, in item order ---

  // Class averages: contributors and their total give the reference the running sums are
  // taken around. normaliser: the spread that scores 0.
  int addAverageItem(double weight, double normaliser, int contributors, double total);
  // Totals against targets: the target of class c is targetSizes[c] * total / taskStudents.
  int addShareItem(double weight, double normaliser, int contributors, double total,
                   const QList<double> &targetSizes, int taskStudents);
  int addScatterItem(double weight);
  // The student touches the item with the given value (its mark, 1.0, a simulated value;
  // ignored for a scatter group). Call in the order the student notifies its items.
  void addTouch(int student, int item, double value);
  // Freezes the touch lists; no more items or touches after it.
  void finishBuild();

  // --- Moves and evaluation ---

  void onStudentMoved(int student, int b1, int b2);
  // Brings every stale item up to date and the weighted sum with it.
  void calcEvaluation();
  double evaluation() const { return m_evaluation; }
  bool evCompleted() const { return m_completedCount == itemCount(); }
  // The aggregate after the moves, in order, and one evaluation; nothing changes. Every
  // item must be completed. The scratch belongs to the calling thread.
  double scoreMoves(const Move *moves, int count, TEvalScratch &scratch) const;
  // Saves what the moves will change; restoreCheckpoint puts it back bit for bit (the
  // undo of a rejected try on the apply-evaluate-undo path).
  void saveCheckpoint(const Move *moves, int count, TEvalCheckpoint &checkpoint) const;
  void restoreCheckpoint(const TEvalCheckpoint &checkpoint);
  // Recomputes the running sums from the per-class figures (keeps rounding from piling up
  // over a long run); item evaluations are not touched.
  void resyncRunningSums();

  // --- Gain ceiling ---
  // An upper bound of scoreMoves(moves) - evaluation(), rounding included, for a swap: one
  // or two students from class A to class B (the moves first) and one or two from B to A,
  // entering between them the same class averages, so that no contributor count changes.
  // +infinity for any other moves. A swap whose ceiling is at most a threshold cannot be
  // scored above it and can be passed over unscored (gainCeiling in evalcore.cpp says why
  // the bound holds). The scratch keeps what belongs to the side from A and to the first
  // student from B while they stay the same from one call to the next, as they do along
  // the inner loops of the rotor walk. refreshCeiling brings the figures up to date after
  // the division changed; call it with every item completed, on one thread, before
  // gainCeiling is asked again.
  // threshold: where the ceiling decides; the exact allowance is worked out only when a
  // cheaper, larger one leaves the ceiling above it.
  void refreshCeiling();
  double gainCeiling(const Move *moves, int count, TEvalScratch &scratch,
                     double threshold = std::numeric_limits<double>::infinity()) const;
  // Whether the ceiling takes the scatter groups together: when they are most of what the
  // students touch, all of one weight and their members' pairs few enough to list, a swap's
  // change of same-class pairs is counted exactly from per student and class counts of the
  // members of its groups and the groups shared between the movers, instead of item by
  // item. finishBuild decides; a later weight that differs from the others ends it.
  bool scatterTogether() const { return m_scatterTogether; }

  // --- Figures for other threads ---
  // What scoring and the ceiling read of the division, copied (copyFigures) so that other
  // threads can score against it while this core goes on changing; scoreMoves and
  // gainCeiling on a copy give exactly what they gave on the core when it was copied.
  // version() changes with every change of the figures (a move, a resync, a weight, a
  // restored checkpoint).
  class Figures;
  void copyFigures(Figures &into) const;
  std::uint64_t version() const { return m_version; }
  double scoreMoves(const Figures &figures, const Move *moves, int count,
                    TEvalScratch &scratch) const;
  double gainCeiling(const Figures &figures, const Move *moves, int count, TEvalScratch &scratch,
                     double threshold = std::numeric_limits<double>::infinity()) const;
  // Weights may change while a result exists: the stored contributions are re-summed.
  void setWeight(int item, double weight);
  void reSum();

  // --- Read access ---

  int classCount() const { return m_classCount; }
  int studentCount() const { return m_studentCount; }
  int itemCount() const { return int(m_items.size()); }
  ItemKind kind(int item) const { return m_items[item].kind; }
  double weight(int item) const { return m_items[item].weight; }
  double normaliser(int item) const { return m_items[item].normaliser; }
  double itemEvaluation(int item) const { return m_state[item].evaluation; }
  bool itemCompleted(int item) const { return m_state[item].completed; }
  int contributors(int item) const { return m_items[item].contributors; }
  double total(int item) const { return m_items[item].total; }
  int settledContributors(int item) const { return m_scalars[item].settledN; }
  double settledTotal(int item) const { return m_scalars[item].settledSum; }
  int classContributors(int item, int c) const { return cell(item, c).count; }
  double classTotal(int item, int c) const { return cell(item, c).sum; }
  // total / count, or -1.0 for a class without contributor.
  double classAverage(int item, int c) const;
  QList<double> classAverages(int item) const;
  QList<double> classTargets(int item) const;
  // The spread of the item now (ClassAverage, ClassShare).
  double spread(int item) const;
  // Removals since the last rebuild; number of completed items.
  int devCount() const { return m_devCount; }
  int completedCount() const { return m_completedCount; }
  int studentClass(int student) const { return m_studentClass[size_t(student)]; }

  // --- Oracle ---

  // Every item from scratch, from the students' classes, and the weighted sum in item
  // order.
  double oracleEvaluation() const;
  QList<double> oracleItemEvaluations() const;

private:
  friend class TEvalScratch;
  friend class TEvalCheckpoint;
  struct Item {
    ItemKind kind;
    double weight;
    double normaliser;
    int contributors;
    double total;
    double reference;     // ClassAverage: total / contributors (0 without contributors)
    double targetSquares; // ClassShare: sum of target^2
    int targetOffset;     // ClassShare: position of the class targets
  };
  struct Cell {
    int count;
    double sum;
    double average; // ClassAverage: sum / count as last settled (count > 0)
  };
  struct Scalars {
    int settledN;
    double settledSum;
    double s1;    // ClassAverage: sum of (average - reference) over classes with contributors
    double s2;    // ... and of its square
    int empty;    // ClassAverage: classes without contributor
    double d2;    // ClassShare: sum of (total - target)^2
    double dt;    // ClassShare: sum of (total - target) * target
    double pairs; // Scatter: minus the same-class pairs
  };
  struct EvalState {
    double evaluation;
    double contribution; // weight * evaluation as added to the aggregate
    bool completed;
    bool valued; // the evaluation has been computed at least once
  };
  struct Touch {
    int item;
    double value;
  };

  // The ceiling's touches: per student one per item, in item order.
  struct CeilTouch {
    int item;
    double value;
  };
  // Another student sharing scatter groups with a student, and how many.
  struct Partner {
    int student;
    int shared;
  };

  // What scoring reads: the live figures or a copy.
  struct View {
    const Scalars *scalars;
    const EvalState *state;
    const Cell *cells;
    const double *ceilSlopeP, *ceilR, *ceilSlopeQuad;
    const int *scatterIn;
    double evaluation;
    int devCount;
    double ceilSlack;
    std::uint64_t ceilGeneration;
    bool ceilReady;
  };
  View liveView() const;
  double scoreMovesIn(const View &v, const Move *moves, int count, TEvalScratch &scratch) const;
  double gainCeilingIn(const View &view, const Move *moves, int count, TEvalScratch &scratch,
                       double threshold) const;
  // The scatter groups taken together: the exact change of their weighted pairs by a swap
  // (n0 students from A, the others from B) into gain, its size into magnitude.
  void scatterCeiling(const View &view, const Move *moves, int count, int n0, TEvalScratch &scratch,
                      double &gain, double &magnitude) const;
  void buildScatterTogether();
  void scatterMoved(int student, int b1, int b2);
  void endScatterTogether();

  int addItem(const Item &item);
  void refreshCeilingItem(int item);
  void markCeilingStale(int item);
  Cell &cell(int item, int c) { return m_cells[size_t(item) * size_t(m_classCount) + size_t(c)]; }
  const Cell &cell(int item, int c) const {
    return m_cells[size_t(item) * size_t(m_classCount) + size_t(c)];
  }
  double target(int item, int c) const { return m_targets[size_t(m_items[item].targetOffset + c)]; }
  // The update routines of a move, run on the item state and on scratch copies: touch
  // changes the counts and totals of the cells of b1 and b2 (nullptr for -1) at once;
  // settle moves a changed cell's figures in the running sums, once per changed cell at
  // evaluation time.
  void touch(Scalars &sc, Cell *c1, Cell *c2, double value) const;
  void settle(int item, Scalars &sc, int c, const Cell &before, Cell &now) const;
  // A class's average (found anew) into the running sums, or one more empty class.
  static void enterAverage(const Item &it, Scalars &sc, Cell &cell);
  void markDirty(int item, int c);
  // Settles the changed cells; false when every one is back where it was.
  bool settleDirty(int item);
  static bool sameCell(const Cell &a, const Cell &b);
  double spreadOf(int item, const Scalars &sc) const;
  double valueOf(int item, const Scalars &sc) const;
  void computeItem(int item);
  void rebuildSum();

  int m_classCount;
  int m_studentCount;
  std::vector<Item> m_items;
  std::vector<Scalars> m_scalars;
  std::vector<EvalState> m_state;
  std::vector<Cell> m_cells;
  std::vector<double> m_targets;
  std::vector<std::vector<Touch>> m_buildTouches;
  std::vector<int> m_touchStart; // student -> first touch; studentCount + 1 entries
  std::vector<Touch> m_touches;
  std::vector<std::int8_t> m_studentClass;
  std::vector<int> m_stale;
  // Cells changed since the item was last evaluated: flag, figures before, classes in the
  // order of change.
  std::vector<std::uint8_t> m_dirty;
  std::vector<Cell> m_oldCells;
  std::vector<std::vector<int>> m_dirtyClasses;
  std::vector<std::uint8_t> m_settledTouched; // a move from or to no class since evaluated
  std::vector<int> m_ceilStart;         // student -> first ceiling touch; studentCount + 1 entries
  std::vector<CeilTouch> m_ceilTouches; // values of a repeated item added, a scatter member 1
  std::vector<double> m_ceilNorm1, m_ceilNorm2; // per student: sum of |value|, of value^2
  std::vector<int> m_averageSignature;          // per student: which class averages it enters
  // The ceiling's figures (see refreshCeilingItem): per item the slope of weight * value in
  // the item's variance (NaN when the item is outside what the ceiling covers) and the
  // slope times the scale of the squared term; per class and item (class-major) the slope
  // times the linear coefficient p, and the inverse count r.
  std::vector<double> m_ceilSlope, m_ceilSlopeQuad;
  std::vector<double> m_ceilSlopeP, m_ceilR;
  std::vector<std::uint8_t> m_ceilStale;
  std::vector<int> m_ceilStaleList;
  // The scatter groups taken together (scatterTogether): per student its partners (with
  // itself first, sharing all its groups), per student and class the number of members of
  // its groups in the class, counted once per group (itself included when it is there),
  // the items and touches of the ceiling without the scatter groups, and their weight.
  bool m_scatterTogether = false;
  double m_scatterWeight = 0;
  std::vector<int> m_partnerStart; // studentCount + 1 entries
  std::vector<Partner> m_partners;
  std::vector<int> m_scatterIn; // student * classCount + class
  std::vector<int> m_ceilItemsOther;
  std::vector<int> m_ceilStartOther;
  std::vector<CeilTouch> m_ceilTouchesOther;
  std::vector<double> m_ceilNorm1Other, m_ceilNorm2Other;
  double m_ceilSlack = 0; // the rounding allowance of every ceiling
  double m_ceilEvaluation = std::numeric_limits<double>::quiet_NaN(); // as last refreshed
  std::uint64_t m_ceilGeneration = 1; // changes with every refresh that changed a figure
  bool m_ceilReady = false;
  double m_evaluation = 0;
  int m_devCount = 0;
  int m_completedCount = 0;
  bool m_built = false;
  std::uint64_t m_version = 0;

public:
  class Figures {
  public:
    Figures() = default;

  private:
    friend class TEvalCore;
    View view() const;
    std::vector<Scalars> scalars;
    std::vector<EvalState> state;
    std::vector<Cell> cells;
    std::vector<double> ceilSlopeP, ceilR, ceilSlopeQuad;
    std::vector<int> scatterIn;
    double evaluation = 0;
    int devCount = 0;
    double ceilSlack = 0;
    std::uint64_t ceilGeneration = 0;
    bool ceilReady = false;
  };
};

// Per-thread work space of TEvalCore::scoreMoves.
class TEvalScratch {
public:
  TEvalScratch() = default;

private:
  friend class TEvalCore;
  struct Slot {
    int item;
    TEvalCore::Scalars scalars;
    int classes[4];
    TEvalCore::Cell cells[4];
    int cellCount;
    bool changed; // some figure of the item changed
  };
  std::vector<int> m_slotOf; // item -> slot, -1
  std::vector<Slot> m_slots;
  std::vector<std::uint64_t> m_itemBits; // touched items, one bit each
  // gainCeiling, for the side from A: its students, class, values by item and largest
  // |value|, and per class B (valid while its stamp is the epoch) the coefficients u, v of a
  // value entering A from B, the side's own part and the bounds of the rounding allowance;
  // for the first of two students from B its values by item and its part.
  struct CeilCoef {
    double u, v;
  };
  struct ClassPart {
    double base, baseMagnitude, wMax, vMax;
  };
  std::uint64_t m_seenGeneration = 0; // the ceiling generation the side belongs to
  int m_side0[2] = {-1, -1};
  int m_side0Count = 0;
  int m_classA = -1;
  std::vector<double> m_x0;
  std::vector<int> m_x0Items;
  double m_x0Max = 0;
  std::uint32_t m_epoch = 0;
  std::vector<std::uint32_t> m_coefStamp;
  std::vector<CeilCoef> m_coef; // class * items + item
  std::vector<ClassPart> m_classParts;
  int m_first = -1;
  std::uint32_t m_firstEpoch = 0;
  std::vector<double> m_x1;
  std::vector<int> m_x1Items;
  double m_firstPart = 0, m_firstMagnitude = 0, m_x1Max = 0;
  // Scatter groups taken together: the groups each student shares with the side's students
  // (m_sharedA) and with the first student from B (m_sharedB), zero for everyone else.
  std::vector<int> m_sharedA[2];
  std::vector<int> m_sharedB;
  int m_sharedFirst = -1;
  std::vector<int> m_sharedTouched[2], m_sharedBTouched;
};

// What TEvalCore::saveCheckpoint keeps.
class TEvalCheckpoint {
private:
  friend class TEvalCore;
  struct Saved {
    int item;
    TEvalCore::Scalars scalars;
    TEvalCore::EvalState state;
    int classes[4];
    TEvalCore::Cell cells[4];
    int cellCount;
  };
  std::vector<Saved> m_items;
  std::vector<std::pair<int, int>> m_studentClasses;
  double m_evaluation = 0;
  int m_devCount = 0;
  int m_completedCount = 0;
};
