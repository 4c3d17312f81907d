#pragma once
// Automatic segments by counting: the top-N (or bottom-N) family of one side of a subject,
// cut where a tie group of equal marks reaches a multiple of the number of classes, up to a
// quarter of the task's students. Deterministic; the scheme lives for one call.

#include "model/mexpinfo.h"
#include "model/mexpkind.h"
#include "service/scunit.h"

#include <QList>

class TMubject;
class TMarkItem;

// One tie group of a side, as the generators see it: its mark, its rank on its side and
// the number of its students.
struct TSideTieGroup {
  double Mark = 0;
  int OrderMEX = 0;
  int TiedCount = 0;
};

// The side's mark items from the most extreme mark inward: for meH from the top while
// above the average, for meL from the bottom while below it; none for me0.
QList<TMarkItem *> GetMextremeMarkItems(const TMubject *mubject, TMextremeKind side);

// One member of an automatic family: "前N人" / "后N人", bounded at the tie group's mark
// ([Mark, ..) on the high side, (.., Mark] on the low side) or, by rank, (.., OrderMEX].
TMexpInfo GenAutoMexpInfo(TMextremeKind side, TPBStyle pbStyle, TPVStyle pvStyle, double mark,
                          int orderMEX, int count);

class TTentativeScheme计数 {
public:
  // A big boundary point: a tie group that holds a rank position divisible by k.
  struct T大界点Info {
    int Prior = -1;     // index of the previous point, -1 for the first
    int MarkItem = 0;   // index of its tie group among the side's groups
    int 起始人序 = 0;   // first rank position of the group (1-based, from the extreme end)
    int 截止人序 = 0;   // last rank position of the group
    int 前小点人数 = 0; // persons between the previous point and this one

    bool Check跨越自然段(int k) const;
  };

  // groups: the side's tie groups, most extreme first; k: the number of classes;
  // nStudents: the task's number of students.
  TTentativeScheme计数(const QList<TSideTieGroup> &groups, TMextremeKind side, int k, int nStudents,
                       TPBStyle pbStyle, TPVStyle pvStyle);

  const QList<T大界点Info> &Points() const { return m_points; }
  bool Check前大界点部分后溢(const T大界点Info &p) const;
  // A supplementary cut just before the point; aSmallPoint is the group before it.
  bool Check前小点末位补划段(const T大界点Info &p, int &aSmallPoint) const;
  QList<TMexpInfo> GetMexpInfos() const;
  TMexpInfo GenMexpInfo(int group, int count) const;

private:
  void build大界点Infos();

  QList<TSideTieGroup> m_groups;
  TMextremeKind m_side;
  int m_k;
  int m_nStudents;
  TPBStyle m_pbStyle;
  TPVStyle m_pvStyle;
  QList<T大界点Info> m_points;
};

// The counting family of one side of a subject of the current task; its members take the
// style of their family (pvStyle).
QList<TMexpInfo> GenMexpInfosBy计数(const TMubject *mubject, TMextremeKind side, TPVStyle pvStyle);
