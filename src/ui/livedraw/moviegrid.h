#pragma once
// The name grid of the live draw screen without its widgets: the size table, the pixel
// bands of rows and columns, and the cells with the operations the screen runs on them
// (fill, roll, random pairings, the real result, placing). Random positions come from the
// screen's own generator, never from the engine's.

#include "ui/livedraw/livedrawsetup.h"

#include <QList>
#include <QString>

#include <optional>
#include <random>
#include <vector>

class TInst;
class TBan;

// R rows, C columns.
struct TRC {
  int R = 0;
  int C = 0;
  friend bool operator==(const TRC &, const TRC &) = default;
};

// The grid size for n items (students, head teachers or both), every size with at least
// n cells; none below 2 or above 10000.
std::optional<TRC> LiveGridSize(int n);

// The pixel band of a row or a column inside the grid panel.
struct TTopHeight {
  int Top = 0;
  int Height = 0;
};
struct TLeftWidth {
  int Left = 0;
  int Width = 0;
};
// count bands over a panel of extent pixels: gap g = round((extent - 2) / (5 count + 1)),
// the rest shared out with the leftover pixels one each to the first bands; band 0 starts
// at g + 1, each further band a gap after the one before. Rows and columns alike.
QList<TTopHeight> LiveGridRowBands(int panelHeight, int rows);
QList<TLeftWidth> LiveGridColBands(int panelWidth, int cols);

// Rounds as the screen's layout does: halves to the even neighbour.
int roundEven(double v);

// One cell. Empty when sbx.Obj is none.
struct TCellInfo {
  QString str;      // kept empty
  QString str12[2]; // the class name, the person's name
  TBan *Ban = nullptr;
  TSbx sbx;
  int item = -1; // the person's position in the item array (paint caches)
  int ban = -1;  // the class's position in the task (paint caches)
  bool empty() const { return sbx.Obj == nullptr; }
};

// A (class, kind, person) triple of the pairings and of the result.
struct TLiveTriple {
  TBan *ban = nullptr;
  TSbx sbx;
};

// The cells in row-major order over the item array.
class TMovieCells {
public:
  TMovieCells(TRC rc, const TLiveItems &items);

  int rowCount() const { return FRC.R; }
  int colCount() const { return FRC.C; }
  int cellCount() const { return int(FCells.size()); }
  const TCellInfo &cell(int i) const { return FCells[std::size_t(i)]; }
  const TCellInfo &cell(int row, int col) const { return cell(row * FRC.C + col); }
  bool filled() const { return F矩阵Filled; }
  void setFilled(bool f) { F矩阵Filled = f; }

  void emptyCell(int i);
  void emptyAll();
  // Sets a cell from a class (or none), a kind and a person.
  void setCell(int i, TBan *ban, const TSbx &sbx);
  // Every item once at a random cell, the grid emptied first; marks the grid filled.
  void fill(std::mt19937_64 &rng);
  // Every item one row down; the bottom row's items re-enter row 0 at distinct random
  // columns.
  void roll(std::mt19937_64 &rng);
  // Empties cellCount - triples cells at random, then writes one cell per triple at the
  // random cells left: every cell written exactly once. Raises "TMovieScreen.Place" when
  // there are more triples than cells.
  void place(const QList<TLiveTriple> &triples, std::mt19937_64 &rng);

private:
  TRC FRC;
  const TLiveItems &FItems;
  std::vector<TCellInfo> FCells;
  bool F矩阵Filled = false;
};

// Random pairings from the task: the students, when involved, each in a random class among
// those still below the cap (students div classes, plus one when it does not divide); the
// head teachers, when involved, paired one by one with random classes, each class and each
// head teacher once. Students first.
QList<TLiveTriple> LiveRandomPairings(const TInst &inst, const TLiveDrawKinds &kinds,
                                      std::mt19937_64 &rng);
// The real result: each student with its placed class (students involved), then each head
// teacher with its drawn class (head teachers involved), in list order.
QList<TLiveTriple> LiveRealResult(const TInst &inst, const TLiveDrawKinds &kinds);
