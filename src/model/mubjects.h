#pragma once
// The task's scored subjects: the direct subjects in the order of their columns, then the
// composite ones. Adding or removing a subject keeps every student's and every class's
// per-subject array the same length as the list.

#include "model/mubject.h"

#include <QString>
#include <memory>
#include <vector>

class TInst;
struct TStudentLayout;

class TMubjects {
public:
  explicit TMubjects(TInst *inst) : Inst(inst) {}
  ~TMubjects();
  TMubjects(const TMubjects &) = delete;
  TMubjects &operator=(const TMubjects &) = delete;

  TInst *Inst;

  // The task's subject list, made when first asked for.
  static TMubjects &Of(TInst *inst);
  // The subjects' part of a student row: names, and which are composite.
  static void FillStudentLayout(const TInst &inst, TStudentLayout &layout);
  // Chooses the task's ordering subject: none without subjects, the only one, else the one
  // named "总分" (A-Z folded), else none. Says whether there is one.
  static bool TryDecideOMubject(TInst &inst);
  // The derivation of every subject once the students are loaded, in list order.
  static void DoAfterStudentsLoaded(TInst &inst);

  int Count() const { return static_cast<int>(m_items.size()); }
  TMubject *Item(int i) const { return m_items[static_cast<size_t>(i)].get(); }
  QList<TMubject *> ToList() const;
  int IndexOf(const TMubject *m) const;

  // A direct subject needs an empty formula, a composite one a non-empty formula, else
  // "TMubjects.AddItem" is raised and nothing changes.
  TMubject *AddItem(const QString &name, TMubjectKind kind, const TXMFormula &formula);
  TMubject *NewItemDM(const QString &name) { return AddItem(name, mkDM, {}); }
  TMubject *NewItemXM(const QString &name, const TXMFormula &formula) {
    return AddItem(name, mkXM, formula);
  }
  void RemoveItem(TMubject *m);
  // Removes every subject, last first (composite subjects before the direct ones).
  void ClearItems();

  // The first subject whose name equals name, A-Z folded.
  bool FindMubject(const QString &name, TMubject *&m) const;
  // Raises "TMubjects.GetMubject(<name>)" when there is none.
  TMubject *GetMubject(const QString &name) const;
  // The names joined by ",".
  QString GetText() const;
  // The number of subjects when the account shows marks, else 0.
  int Count显示数() const;

private:
  std::vector<std::unique_ptr<TMubject>> m_items;
};
