#include "model/exportreadout.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"

void ReadExportTask(const TInst &inst, TExportData &d) {
  d.banNames.clear();
  const TBanGroup *bans = inst.Bans();
  if (bans)
    for (const TBan *b : bans->Items())
      d.banNames.append(b->Name());

  d.bzrsHaved = inst.BzrsHaved();
  d.bzrNames.clear();
  if (d.bzrsHaved && bans)
    for (const TBan *b : bans->Items())
      d.bzrNames.append(b->SettledBzr ? b->SettledBzr->Name() : QString());

  d.students.clear();
  for (const TStudent *s : inst.Students()) {
    TExportStudent st;
    st.name = s->Xingming();
    st.ban = s->SettledBan && bans ? bans->IndexOf(s->SettledBan) : -1;
    for (const TStudentKubject &k : s->Kubjects)
      st.categoryValues.append(k.Divistring);
    for (const TStudentNote &n : s->Notes)
      st.notes.append(n.Value);
    d.students.append(st);
  }
}
