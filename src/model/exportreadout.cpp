/*
 * Copies task data into TExportData in three independent passes over students, subjects and
 * attributes. Each pass clears the lists it fills, so a read-out can be used again. Positions
 * carry meaning: per-class lists follow class order, a student's lists follow the order of the
 * student's own entries, and absent values keep their slot.
 */
#include "model/exportreadout.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/student.h"
#include "model/stvield.h"
#include "service/clientuser.h"

void ReadExportTask(const TInst &inst, TExportData &d) {
  d.banNames.clear();
  const TBanGroup *bans = inst.Bans();
  if (bans)
    for (const TBan *b : bans->Items())
      d.banNames.append(b->Name());

  // The titles of the settled-class and name columns (their kinds' titles when present).
  if (const TStvield *c = inst.Stvields->SettledBanItem)
    d.settledBanTitle = c->Name();
  if (const TStvield *c = inst.Stvields->XingmingItem)
    d.nameTitle = c->Name();

  // Raises when the number of head teachers is neither 0 nor the class count.
  d.bzrsHaved = inst.BzrsHaved();
  d.bzrNames.clear();
  // A class without a drawn head teacher gets an empty name, so index i stays class i.
  if (d.bzrsHaved && bans)
    for (const TBan *b : bans->Items())
      d.bzrNames.append(b->SettledBzr ? b->SettledBzr->Name() : QString());

  d.students.clear();
  for (const TStudent *s : inst.Students()) {
    TExportStudent st;
    st.name = s->Xingming();
    // An index into banNames, or -1 for a student not yet placed.
    st.ban = s->SettledBan && bans ? bans->IndexOf(s->SettledBan) : -1;
    for (const TStudentMubject &m : s->Mubjects)
      st.marks.append(m.MarkItem ? std::optional<double>(m.MarkItem->Mark) : std::nullopt);
    for (const TStudentKubject &k : s->Kubjects)
      st.categoryValues.append(k.Divistring);
    for (const TStudentNote &n : s->Notes)
      st.notes.append(n.Value);
    d.students.append(st);
  }
}

void ReadExportSubjects(const TInst &inst, TExportData &d) {
  d.marksShown = ClientUser().cuv.iv_M;
  d.subjects.clear();
  const int count = inst.Mubjects ? inst.Mubjects->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TMubject *m = inst.Mubjects->Item(i);
    TExportSubject s;
    s.name = m->Name;
    // With NOS() at 0 the average is left as constructed.
    if (m->NOS() > 0)
      s.average = m->Maverage;
    // Only the titles are set here; the second member stays empty.
    if (m->Mexpr)
      for (const TMexpara *p : m->Mexpr->Get公布梯段())
        s.published.append({p->Title(), {}});
    d.subjects.append(s);
  }
}

void ReadExportAttributes(const TInst &inst, TExportData &d) {
  d.categoryNames.clear();
  d.balancedCategories.clear();
  if (inst.Kubjects) {
    for (const TKubject *k : inst.Kubjects->ToList())
      d.categoryNames.append(k->Name);
    // Attributes without balanced values are missing here, so these positions need not match
    // categoryNames.
    for (const TKubject *k : inst.Kubjects->GetEnableds()) {
      TExportCategory c{k->Name, {}};
      for (const TDivisitem *v : k->Divisitems())
        c.values.append({v->Divisinfo->Divistring, {}});
      d.balancedCategories.append(c);
    }
  }
  d.noteNames.clear();
  if (inst.Notes)
    for (const TNote *n : inst.Notes->ToList())
      d.noteNames.append(n->Name);
}
