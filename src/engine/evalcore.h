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

  int addItem(const Item &item);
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
  double m_evaluation = 0;
  int m_devCount = 0;
  int m_completedCount = 0;
  bool m_built = false;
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
