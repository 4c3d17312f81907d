#pragma once
// The column map of a task's result-summary grid: the class, its head teacher, one average
// per subject, the class size, the gender values, every subject's published segment
// parameters and the values of the other attributes, left to right. Built once per task,
// then shifted block by block when a segment item of a subject is added, removed, enabled
// or disabled. Columns are 0-based grid positions.

#include "model/mexpinfo.h"
#include "model/mexpkind.h"

#include <QList>
#include <memory>
#include <vector>

class TRetColGuide;
class TMubjectMexpr;
class TKubject;
class TInst;

// The block of one category attribute: one column per balanced value.
class TRetColGuideKubject {
public:
  TRetColGuideKubject(TKubject *kubject, int valueCount, int start);

  TKubject *Kubject; // not owned
  int Start;
  int Stop;
  QList<int> Divisitems;

  int ColumnCount() const { return Stop - Start + 1; }
  void MoveBackward(int ncc);
  void MoveForward(int ncc);
};

// The block of one subject: the first column of every facade item and the columns of the
// visible automatic families' parameters.
class TRetColGuideMubjectMexpr {
public:
  // Lays out facades from start: a visible family takes one column per parameter, another
  // visible item one column, an invisible item none.
  TRetColGuideMubjectMexpr(TRetColGuide *guide, TMubjectMexpr *mubjectMexpr,
                           const QList<PMexpInfo> &facades, int start);

  TMubjectMexpr *MubjectMexpr; // not owned
  int Start;
  int Stop;
  TMekArray<QList<int>> AutoMexparas; // meH / meL family columns; me0 stays empty
  QList<int> Facades;                 // first column of each facade item

  int ColumnCount() const { return Stop - Start + 1; }

  // The hooks of the segment editors; fi is the item's position in the facade list.
  void DoAfterAddFacadeItem(int fi, const TMexpInfo &info);
  void DoBeforeRemoveFacadeItem(int fi, const TMexpInfo &info);
  void DoAfterEnable计数FacadeItem(int fi, const TMexpInfo &info);
  void DoBeforeDisable计数FacadeItem(int fi, const TMexpInfo &info);

  void MoveBackward(int ncc);
  void MoveForward(int ncc);
  void MoveBackwardFromFacadeItem(int fi, int ncc);
  void MoveForwardFromFacadeItem(int fi, int ncc);
  void FacadeItemMoveBackward(int fi, int ncc);
  void FacadeItemMoveForward(int fi, int ncc);
  void MoveBackwardAutoMexparas(TMextremeKind side, int ncc);
  void MoveForwardAutoMexparas(TMextremeKind side, int ncc);

private:
  // The columns of an item's parameters (a family's count, else 1), and of the item as it
  // stands (none while it is not visible).
  static int paramColumns(const TMexpInfo &info);
  static int columnsOf(const TMexpInfo &info);
  void shiftFrom(int fi, int ncc);

  TRetColGuide *m_guide;
  // Per facade item: the columns it occupies and, for a visible family, its side.
  QList<int> m_widths;
  QList<int> m_sides; // TMextremeKind of a visible family, -1 otherwise
};

class TRetColGuide {
public:
  // The layout input of a task: whether it has head teachers, each subject's segment list
  // and facade items, each attribute's balanced value count and the gender attribute's
  // position (-1 without one).
  struct TLayout {
    bool HasBzrs = false;
    QList<TMubjectMexpr *> MubjectMexprs;
    QList<QList<PMexpInfo>> Facades;
    QList<TKubject *> Kubjects;
    QList<int> KubjectValueCounts;
    int GenderIndex = -1;
  };

  // Builds the guide and makes it the program's current guide.
  explicit TRetColGuide(const TLayout &layout);
  // CreateInit: the guide of the task's present subjects and attributes.
  static std::unique_ptr<TRetColGuide> CreateInit(TInst *inst);
  // Clears the program's current guide when it is this one.
  ~TRetColGuide();
  TRetColGuide(const TRetColGuide &) = delete;
  TRetColGuide &operator=(const TRetColGuide &) = delete;

  int 班级 = 0;
  int 班主任 = -1;
  QList<int> 均分;
  int 班额 = 0;
  TRetColGuideKubject *Kubject性别 = nullptr;
  int 梯段区Start = 0;
  int 梯段区Stop = 0;
  QList<TRetColGuideMubjectMexpr *> MubjectMexprs;
  int 非性别分类区Start = 0;
  int 非性别分类区Stop = 0;
  QList<TRetColGuideKubject *> Kubjects;
  int Stop = 0;

  // The block of a subject's segment list, or none.
  TRetColGuideMubjectMexpr *BlockOf(const TMubjectMexpr *mubjectMexpr) const;

  // Moves every attribute block except the gender block by ncc columns.
  void MoveKubjectsBackward(int ncc);
  void MoveKubjectsForward(int ncc);
  // Moves the subject blocks after block by ncc columns.
  void MoveMubjectsAfterBackward(const TRetColGuideMubjectMexpr *block, int ncc);
  void MoveMubjectsAfterForward(const TRetColGuideMubjectMexpr *block, int ncc);

private:
  std::vector<std::unique_ptr<TRetColGuideMubjectMexpr>> m_mubjectBlocks;
  std::vector<std::unique_ptr<TRetColGuideKubject>> m_kubjectBlocks;
};

// Builds the task's guide into TInst::ObjRetColGuide (it becomes the current guide).
void CreateObjRetColGuide(TInst *inst);
