/*
 * Keeps a task's subjects in one owning list and the per-subject arrays of its students and
 * classes in step with it. AddItem appends the subject and then grows those arrays; RemoveItem
 * adjusts them before it frees the subject, and ClearItems and the destructor both go through it.
 * The static functions take the task itself, and apart from Of they accept one that has no list
 * yet without making it. Pointers handed out stay owned by the list and dangle once their subject
 * is removed.
 */
#include "model/mubjects.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/mubjectmexpr.h"
#include "model/student.h"
#include "service/clientuser.h"

TMubjects::~TMubjects() {
  // Runs RemoveItem for each subject instead of leaving it to the vector, so the task's students
  // and classes must still be reachable here.
  ClearItems();
}

TMubjects &TMubjects::Of(TInst *inst) {
  if (!inst->Mubjects)
    inst->Mubjects = MakeInstOwned<TMubjects>(inst);
  return *inst->Mubjects;
}

void TMubjects::FillStudentLayout(const TInst &inst, TStudentLayout &layout) {
  if (!inst.Mubjects)
    return;
  for (const auto &m : inst.Mubjects->m_items) {
    layout.MubjectNames.append(m->Name);
    layout.MubjectComposite.append(m->IsXM());
  }
}

bool TMubjects::TryDecideOMubject(TInst &inst) {
  inst.OMubject = nullptr;
  if (inst.Mubjects && inst.Mubjects->Count() == 1)
    inst.OMubject = inst.Mubjects->Item(0);
  else if (inst.Mubjects)
    inst.Mubjects->FindMubject(QStringLiteral("总分"), inst.OMubject);
  return inst.OMubject != nullptr;
}

void TMubjects::DoAfterStudentsLoaded(TInst &inst) {
  if (!inst.Mubjects)
    return;
  for (const auto &m : inst.Mubjects->m_items)
    m->DeriveAfterStudentsLoaded();
}

QList<TMubject *> TMubjects::ToList() const {
  QList<TMubject *> r;
  r.reserve(Count());
  for (const auto &p : m_items)
    r.append(p.get());
  return r;
}

int TMubjects::IndexOf(const TMubject *m) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[static_cast<size_t>(i)].get() == m)
      return i;
  return -1;
}

TMubject *TMubjects::AddItem(const QString &name, TMubjectKind kind, const TXMFormula &formula) {
  // Both sides are true for a direct subject without a formula and false for a composite one with
  // a formula. Unequal sides are the two wrong pairings, caught before anything is stored.
  if ((kind == mkDM) != formula.isEmpty())
    kwRaise(QStringLiteral("TMubjects.AddItem"));
  auto m = std::make_unique<TMubject>(this, name, kind);
  TMubject *raw = m.get();
  m_items.push_back(std::move(m));
  if (kind == mkXM)
    raw->SetXMFormula(formula);
  if (Inst->Bans())
    for (TBan *b : Inst->Bans()->Items())
      b->Mubjects.resize(Count());
  // The list already holds the new subject, so Count() is the new length.
  for (TStudent *s : Inst->Students())
    s->Mubjects.resize(Count());
  return raw;
}

void TMubjects::RemoveItem(TMubject *m) {
  const int pos = IndexOf(m);
  if (pos < 0)
    return;
  m->Mexpr->Clear();
  // Other subjects keep plain pointers to the composites based on them; left in place, they would
  // point to freed memory.
  if (m->IsXM())
    for (const auto &other : m_items)
      other->XMsDirectBasedMe.removeAll(m);
  for (TStudent *s : Inst->Students())
    s->Mubjects.removeAt(pos);
  if (Inst->Bans())
    for (TBan *b : Inst->Bans()->Items())
      b->Mubjects.resize(Count() - 1);
  // Frees m, so it comes last: the steps above still use m.
  m_items.erase(m_items.begin() + pos);
}

void TMubjects::ClearItems() {
  while (!m_items.empty())
    RemoveItem(m_items.back().get());
}

bool TMubjects::FindMubject(const QString &name, TMubject *&m) const {
  for (const auto &p : m_items)
    if (sameText(p->Name, name)) {
      m = p.get();
      return true;
    }
  m = nullptr;
  return false;
}

TMubject *TMubjects::GetMubject(const QString &name) const {
  TMubject *m = nullptr;
  if (!FindMubject(name, m))
    kwRaise(QStringLiteral("TMubjects.GetMubject(%1)").arg(name));
  return m;
}

QString TMubjects::GetText() const {
  QStringList names;
  for (const auto &p : m_items)
    names.append(p->Name);
  return names.join(QLatin1Char(','));
}

int TMubjects::Count显示数() const {
  return ClientUser().cuv.iv_M ? Count() : 0;
}
