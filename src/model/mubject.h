#pragma once
// A scored subject of a task: its marks, distinct mark items, average, spread, the two
// sides above and below the average, and its segment list. A direct subject takes its marks
// from the student list; a composite one computes them from other subjects by a formula.
// Everything here is derived once the students are loaded and does not change afterwards.

#include "model/markitem.h"
#include "model/mexpkind.h"
#include "model/xmformula.h"

#include <QList>
#include <QString>
#include <memory>

class TMubjects;
class TMextremeSide;
class TMubjectMexpr;
class TStudent;
struct TEVMubject;

enum TMubjectKind { mkDM, mkXM };

class TMubject {
public:
  // Only TMubjects creates subjects.
  TMubject(TMubjects *collection, const QString &name, TMubjectKind kind);
  ~TMubject();
  TMubject(const TMubject &) = delete;
  TMubject &operator=(const TMubject &) = delete;

  TMubjects *Collection;
  TMubjectKind MubjectKind;
  // The composite subjects whose formula names this subject (not owned).
  QList<TMubject *> XMsDirectBasedMe;
  QString Name;
  double MarkSUM = 0;
  double MarkSd = 0;
  double Maverage = 0;
  // meH and meL sides; the me0 entry is empty.
  TMekArray<std::unique_ptr<TMextremeSide>> MextremeHLSides;
  std::unique_ptr<TMubjectMexpr> Mexpr;
  TMarkItems MarkItems;
  QList<TStudent *> Students; // the students with a mark here, in student order
  TEVMubject *EV = nullptr;   // set and cleared by the balance evaluation

  const TXMFormula &XMFormula() const { return m_formula; }
  // Takes the new formula and keeps the dependents lists of the named subjects in step.
  void SetXMFormula(const TXMFormula &formula);

  int Index() const;
  bool IsDM() const { return MubjectKind == mkDM; }
  bool IsXM() const { return MubjectKind == mkXM; }
  bool MarkValueAllowEdit() const { return IsDM(); }
  int NOS() const { return Students.size(); }
  bool IsOM() const;
  TMextremeSide *Side(TMextremeKind k) const { return MextremeHLSides[k].get(); }

  // The derivation after the students are loaded, all steps in order.
  void DeriveAfterStudentsLoaded();
  // Composite marks: per student the sum of coefficient x mark over the formula's terms;
  // null when any of them is null.
  void CalcXMarks();
  // One item per distinct mark of the task's students, descending.
  void BuildMarkItems();
  // Links every student with a mark to its item (tied students) and to Students.
  void BandMarkItems();
  void CalcMark全体加总及平均();
  void CalcMarkSd();
  QList<double> GetADoublesOfMark() const;

  // The lowest mark above the average (meH) or the highest below it (meL). Raises
  // "TMubject.CalcMextreme截止分点" when there is none (fewer than two distinct marks, me0).
  TMarkItem *CalcMextreme截止分点(TMextremeKind kind) const;
  TMarkItem *CalcMextreme截止分点_MEH() const;
  TMarkItem *CalcMextreme截止分点_MEL() const;
  // Both cut points exist: marks lie above and below the average (two distinct marks).
  bool HasMextreme截止分点() const;

private:
  TXMFormula m_formula;
};
