#pragma once
// The description of one segment item: its kind, range (in marks or rank positions), basis,
// balance mode, title and, while in use, its parameter object(s). A subject's segment list
// holds these records as its facade items; a member of an automatic family has a record of
// its own.
//
// Text form (task document): kind sign and title, "|", basis sign and interval text, "|",
// balance mode: "~尖子|分[90-100]|计数", "↑|分(82.5-|计数" (a family has no title).

#include "foundation/interval.h"
#include "foundation/smallrecords.h"
#include "model/mexpkind.h"
#include "service/scunit.h"

#include <QList>
#include <QString>

class TMarkItem;
class TMexpara;
class TMubject;

struct TMexpInfo;
using PMexpInfo = TMexpInfo *;
using TMexparaList = QList<TMexpara *>;

struct TMexpInfo {
  TMexpKind MexpKind = mexpkUserDefined;
  PMexpPreDefinedInfo Predinfo = nullptr; // a predefined item's definition in the task
  bool IsAmily = false;                   // an automatic family: stands for a side's list
  TInterval Interval;
  TPBStyle PBStyle = TPBStyle::pbs分值;
  TPVStyle PVStyle = TPVStyle::pvs计数;
  int 顺倒DR = 0; // 1 ranks counted from the top, -1 from the bottom
  QString SpecifiedTitle;
  bool Enabled = false;
  // Obj: while in use, the single item's parameter or the family's list; otherwise none.
  TMexpara *ObjMexpara = nullptr;
  TMexparaList *ObjMexparaList = nullptr;

  TMexpara *ObjAsMexpara() const { return ObjMexpara; }
  TMexparaList *ObjAsMexparaList() const { return ObjMexparaList; }
  bool HasObj() const { return ObjMexpara || ObjMexparaList; }
  void ClearObj() {
    ObjMexpara = nullptr;
    ObjMexparaList = nullptr;
  }

  // A heap copy of the record.
  PMexpInfo GetP() const { return new TMexpInfo(*this); }
  // Enabled and balanced by counts: the item is published in the result.
  bool Visible() const { return Enabled && PVStyle == TPVStyle::pvs计数; }

  QString ToFNS() const;
  // Reads the text form. A text from a facade list makes an automatic item a family. A
  // predefined item takes the definition of that name among defs (the task's definitions,
  // which must outlive the record); a name they lack, or any text that this record cannot
  // have written, raises "TMexpInfo.FNSTo(<text>)".
  static TMexpInfo FNSTo(const QString &text, bool fromFacade,
                         const QList<TMexpPreDefinedInfo> &defs);

  // The mark item lies inside: its mark, or its rank from the top or bottom.
  bool CheckWithin(const TMarkItem *mi) const;
  // The item may be enabled for the subject: a family or a complete range that holds at
  // least one of its marks; a fitted-value item only when all those marks lie strictly on
  // one side of the average.
  bool CheckCanEnable(const TMubject *mubject) const;

  QString CalcNativeTitle() const;
  QString CalcNativeTitle_分值() const;
  QString CalcNativeTitle_名次() const;
  QString CalcTitle() const;
  QString CalcStr均衡模式() const;
  QString CalcStr均衡范围() const;

  // Rank texts "第n名" ("第?名" unset); outside rank style they raise
  // "TMexpInfo.lLimitTo第名" / "TMexpInfo.rLimitTo第名".
  QString lLimitTo第名() const;
  QString rLimitTo第名() const;
  QString lLimitTo顺倒第名() const;
  QString rLimitTo顺倒第名() const;

  // The single limit a predefined "↑" or "↓" item edits (see the .cpp for the side).
  double LimitGet_WhenPreDefinedUpDown() const;
  void LimitSet_WhenPreDefinedUpDown(double value);
  QString LimitGetTo第名_WhenPreDefinedUpDown() const;
  void IntervalReset_WhenPreDefinedUpDown(double value);
};
