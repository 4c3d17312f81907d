/*
 * Works out what the workspace grids contain: the fields of each record, the columns that show
 * them, the cell values, the footers, the warning decision and the progress total. Layout and data
 * meet only through field names, so the functions that build a layout and those that fill a record
 * must form the same strings. For the result summary, the layout comes first; its per-subject list
 * of parameter fields is then handed to the filling of each class's record. Display switches
 * affect columns but not field lists, so hidden figures still have a field.
 */
#include "ui/workspace/viewlayout.h"

#include "engine/evo.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/retcolguide.h"
#include "model/stvield.h"
#include "service/clientuser.h"

#include <cmath>

namespace {

const QString kSN1 = QStringLiteral("SN1");
const QString k预涉 = QStringLiteral("预涉");
const QString kSettledBan = QStringLiteral("SettledBan");
const QString kXingming = QStringLiteral("Xingming");
const QString kBan = QStringLiteral("Ban");
const QString kBzr = QStringLiteral("Bzr");
const QString kNOS = QStringLiteral("NOS");

// A task without a subject collection gives an empty list, so callers can loop without a null
// check.
QList<TMubject *> mubjectsOf(const TInst &inst) {
  return inst.Mubjects ? inst.Mubjects->ToList() : QList<TMubject *>();
}

// Both the layout and the filling of class values call this, which keeps their keys equal. An
// attribute "K" with value "a" gives "K|a".
QString valueField(const TKubject &k, const TDivisitem &item) {
  return k.Name + QLatin1Char('|') + item.Divisinfo->Divistring;
}

// The attributes of the result grid: the gender attribute first when the guide has its
// block, then every other attribute in task order.
TKubject *genderOf(const TInst &inst) {
  // When a guide exists its answer is final, even if that is null; the task's own gender attribute
  // is consulted only without a guide. With a null result no attribute goes first, and
  // otherKubjectsOf leaves none out.
  const TRetColGuide *guide = inst.ObjRetColGuide();
  if (guide)
    return guide->Kubject性别 ? guide->Kubject性别->Kubject : nullptr;
  return inst.Kubject性别();
}

QList<TKubject *> otherKubjectsOf(const TInst &inst) {
  QList<TKubject *> r;
  if (!inst.Kubjects)
    return r;
  TKubject *gender = genderOf(inst);
  for (TKubject *k : inst.Kubjects->ToList())
    if (k != gender)
      r.append(k);
  return r;
}

GridColumn column(const QString &field, const QString &title, int width) {
  GridColumn c;
  c.field = field;
  c.title = title;
  c.width = width;
  return c;
}

GridColumn valueColumn(const TKubject &k, const TDivisitem &item) {
  GridColumn c = column(valueField(k, item), valueField(k, item), 18);
  c.titleFontSize = 8;
  return c;
}

} // namespace

int TViewLayout::FieldIndex(const QString &name) const {
  for (int i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name == name)
      return i;
  return -1;
}

// The switches are copied at the time of the call; a later change of the profile does not reach a
// TViewSwitches already handed out.
TViewSwitches TViewSwitches::FromProfile() {
  TViewSwitches sw;
  sw.PresetsVisible = ClientUser().预涉可见;
  sw.MarksShown = ClientUser().cuv.iv_M;
  return sw;
}

// --- student views ---------------------------------------------------------------------------

QList<TViewField> StudentViewFields(const TInst &inst, bool withSettledBan) {
  // The mark and order fields are declared whatever the display switches say; StudentViewColumns
  // alone decides what is shown. Text sizes follow the longest value: 3 characters give a size of
  // 6.
  QList<TViewField> f;
  f.append({kSN1, TViewFieldKind::Integer, 0, true});
  f.append({k预涉, TViewFieldKind::Text, 20, false});
  if (withSettledBan)
    f.append({kSettledBan, TViewFieldKind::Text, 20, false});
  f.append({kXingming, TViewFieldKind::Text, 20, true});
  const TViewFieldKind order = withSettledBan ? TViewFieldKind::Integer : TViewFieldKind::SmallInt;
  for (const TMubject *m : mubjectsOf(inst)) {
    f.append({m->Name + QStringLiteral("|Mark"), TViewFieldKind::Float, 0, false});
    f.append({m->Name + QStringLiteral("|OrderHL"), order, 0, false});
  }
  if (inst.Kubjects)
    for (const TKubject *k : inst.Kubjects->ToList())
      f.append({k->Name, TViewFieldKind::Text, 2 * k->GetMaxLengthOfDivistrings(), false});
  if (inst.Notes)
    for (const TNote *n : inst.Notes->ToList())
      f.append({n->Name, TViewFieldKind::Text, 2 * n->GetMaxLengthOfValues(), false});
  return f;
}

QList<GridColumn> StudentViewColumns(const TInst &inst, bool withSettledBan,
                                     const TViewSwitches &sw) {
  QList<GridColumn> cols;
  if (!inst.Stvields)
    return cols;
  // Columns follow the order of Stvields, not that of the field list. A "continue" inside the
  // switch goes on with the next item of this loop, so the append below is skipped and no column
  // arises.
  for (const TStvield *s : inst.Stvields->ToList()) {
    GridColumn c;
    c.title = s->Name();
    switch (s->StvieldKind) {
    case TStvieldKind::skSN1:
      c.field = kSN1;
      c.width = 20;
      break;
    case TStvieldKind::skXingming:
      c.field = kXingming;
      c.width = 40;
      break;
    case TStvieldKind::skSettledBan:
      if (!withSettledBan)
        continue;
      c.field = kSettledBan;
      c.width = 20;
      break;
    case TStvieldKind::sk预涉:
      c.field = k预涉;
      c.width = 20;
      // This column stays in the list and is merely invisible, unlike mark columns, which are left
      // out altogether when their switch is off.
      c.visible = sw.PresetsVisible;
      break;
    case TStvieldKind::skDMubject:
    case TStvieldKind::skXMubject:
      if (!sw.MarksShown)
        continue;
      // Must match the mark field built in StudentViewFields from the subject's name; the title
      // keeps the bare name, without the suffix.
      c.field = s->Name() + QStringLiteral("|Mark");
      c.width = 50;
      break;
    case TStvieldKind::skKubject:
      c.field = s->Name();
      c.width = 50;
      break;
    case TStvieldKind::skNote:
      c.field = s->Name();
      break;
    case TStvieldKind::skXingmingYin:
    case TStvieldKind::sk同班捆绑:
    case TStvieldKind::sk互斥分散:
      continue;
    }
    cols.append(c);
  }
  return cols;
}

TViewLayout StudentViewLayout(const TInst &inst, bool withSettledBan, const TViewSwitches &sw) {
  return {StudentViewFields(inst, withSettledBan), StudentViewColumns(inst, withSettledBan, sw)};
}

TViewDataSet AllStudentRows(const TInst &inst) {
  TViewDataSet rows;
  inst.Students().ViewDataSet_全纪录填写(rows, true);
  return rows;
}

TViewDataSet BanStudentRows(TBan &ban) {
  TViewDataSet rows;
  // Sorting reorders the class's own list, and it runs before the fill so that the rows are taken
  // from the sorted list.
  ban.SortListOfTheStudentsBySN();
  ban.View_录取学生填写(rows);
  return rows;
}

QString SettledBanNameOfSN1(const TInst &inst, int sn1) {
  // sn1 counts from 1 and is used as a position: 1 reads index 0, and with 40 students both 0 and
  // 41 give an empty text. This relies on the student list standing in SN1 order.
  if (sn1 < 1 || sn1 > inst.Students().size())
    return QString();
  const TBan *b = inst.Students().at(sn1 - 1)->SettledBan;
  return b ? b->Name() : QString();
}

// --- result summary --------------------------------------------------------------------------

QString MexparaFieldName(const TMubject &m, const TMexpara &p) {
  return m.Name + QStringLiteral("|Mexpara_") + p.Title();
}

GridColumn MexparaColumn(const TMubject &m, const TMexpara &p) {
  // The field carries the subject's name in either case, since it has to tell subjects apart; only
  // the title drops it when IsOM() holds.
  GridColumn c = column(MexparaFieldName(m, p),
                        m.IsOM() ? p.Title() : m.Name + QLatin1Char('|') + p.Title(), 18);
  c.titleFontSize = 8;
  return c;
}

QString UniqueFieldName(const QString &base, const QStringList &taken) {
  if (!taken.contains(base))
    return base;
  // Numbering starts at 2 because the bare name counts as the first. With "A" and "A#2" taken, the
  // result is "A#3". The loop ends because the taken list is finite.
  for (int n = 2;; ++n) {
    const QString name = base + QLatin1Char('#') + QString::number(n);
    if (!taken.contains(name))
      return name;
  }
}

// Every figure gets a field, while average and parameter columns depend on MarksShown. Code that
// looks up a column must therefore expect a field without one.
TRetLayout RetViewLayout(const TInst &inst, const TViewSwitches &sw) {
  TRetLayout l;
  auto addField = [&](const QString &name, TViewFieldKind kind, int size = 0, bool req = false) {
    l.Fields.append({name, kind, size, req});
  };
  addField(kBan, TViewFieldKind::Text, 20, true);
  l.Columns.append(column(kBan, QStringLiteral("班级"), 60));
  if (inst.BzrsHaved()) {
    addField(kBzr, TViewFieldKind::Text, 50);
    l.Columns.append(column(kBzr, QStringLiteral("班主任"), 100));
  }
  const QList<TMubject *> mubjects = mubjectsOf(inst);
  for (const TMubject *m : mubjects) {
    const QString f = m->Name + QStringLiteral("|Maverage");
    addField(f, TViewFieldKind::Float);
    if (sw.MarksShown)
      l.Columns.append(column(f, m->Name, 55));
  }
  addField(kNOS, TViewFieldKind::SmallInt);
  l.Columns.append(column(kNOS, QStringLiteral("人数"), 25));
  auto addValues = [&](const TKubject *k) {
    for (const TDivisitem *item : k->Divisitems()) {
      addField(valueField(*k, *item), TViewFieldKind::Integer);
      l.Columns.append(valueColumn(*k, *item));
    }
  };
  if (const TKubject *gender = genderOf(inst))
    addValues(gender);
  for (const TMubject *m : mubjects) {
    QStringList names;
    for (const TMexpara *p : m->Mexpr->Get公布梯段()) {
      GridColumn c = MexparaColumn(*m, *p);
      // Two published parameters of one subject may share a title; without the suffix they would
      // write to the same cell. Names are compared within the subject only, as the subject's name
      // already prefixes them.
      c.field = UniqueFieldName(c.field, names);
      names.append(c.field);
      addField(c.field, TViewFieldKind::Float);
      if (sw.MarksShown)
        l.Columns.append(c);
    }
    // Appended even when empty, so that entry i belongs to subject i; FillRetClassValues reads the
    // list by that position.
    l.MexparaFields.append(names);
  }
  for (const TKubject *k : otherKubjectsOf(inst))
    addValues(k);
  return l;
}

int GuideColumnOfFacade(const TInst &inst, const TMubject &m, int facadeIndex) {
  const TRetColGuide *guide = inst.ObjRetColGuide();
  const int i = m.Index();
  // The guide's blocks are addressed by the subject's index. Having no guide, or no block for the
  // subject, gives -1, as does a facade index outside the block.
  if (!guide || i < 0 || i >= guide->MubjectMexprs.size())
    return -1;
  const TRetColGuideMubjectMexpr *block = guide->MubjectMexprs[i];
  if (facadeIndex < 0 || facadeIndex >= block->Facades.size())
    return -1;
  return block->Facades[facadeIndex];
}

int GuideStartOfMubject(const TInst &inst, const TMubject &m) {
  const TRetColGuide *guide = inst.ObjRetColGuide();
  const int i = m.Index();
  if (!guide || i < 0 || i >= guide->MubjectMexprs.size())
    return -1;
  return guide->MubjectMexprs[i]->Start;
}

double RoundClassAverage(double average) {
  // Exactly -1.0 bypasses the rounding; any other value, negative ones included, goes through it.
  if (average == -1.0)
    return average;
  return roundHalfEven(average, 3);
}

QString BzrCellText(const TInst &inst, const TBan &ban, bool presetsVisible, bool asIfNoDraw) {
  if (!inst.BzrsHaved())
    return QString();
  // After an executed draw the preset is never used, even if the class has no settled teacher: the
  // cell is then empty. With asIfNoDraw the draw is ignored and the text falls through to the
  // preset.
  if (inst.师Execinfo.Executed && !asIfNoDraw)
    return ban.SettledBzr ? ban.SettledBzr->Name() : QString();
  if (presetsVisible && ban.预涉Bzrs.Haved())
    return QStringLiteral("预设(") + ban.预涉Bzrs.GetText() + QLatin1Char(')');
  return QString();
}

// banIndex must be the index of an existing class. Only available figures are inserted; a missing
// one leaves the row's earlier value in place, so a reused record needs ClearRetClassValues first.
void FillRetClassValues(const TInst &inst, const TEVO &evo, int banIndex,
                        const QList<QStringList> &mexparaFields, TViewRecord &row) {
  const TBan *ban = inst.Bans()->Item(banIndex);
  row.insert(kNOS, int(ban->SettledStudents.size()));
  const QList<TMubject *> mubjects = mubjectsOf(inst);
  for (int i = 0; i < mubjects.size(); ++i) {
    const TMubject *m = mubjects[i];
    if (i < int(evo.Mubjects().size()) && evo.Mubjects()[size_t(i)]->Maverage) {
      const QList<double> av = evo.Mubjects()[size_t(i)]->Maverage->Settled各班功均();
      if (banIndex < av.size())
        row.insert(m->Name + QStringLiteral("|Maverage"), RoundClassAverage(av[banIndex]));
    }
    const QList<TMexpara *> published = m->Mexpr->Get公布梯段();
    // Parameters and names are paired by position, so the published list must be in the same order
    // as when the layout was built. A subject beyond the end of mexparaFields yields an empty
    // list, and the loop below does nothing.
    const QStringList names = mexparaFields.value(i);
    for (int k = 0; k < published.size() && k < names.size(); ++k) {
      if (!published[k]->EV)
        continue;
      const QList<double> counts = published[k]->EV->Settled各班功积();
      if (banIndex < counts.size())
        row.insert(names[k], counts[banIndex]);
    }
  }
  if (!inst.Kubjects)
    return;
  for (const TKubject *k : inst.Kubjects->GetEnableds()) {
    const int ki = k->Index();
    // The record is found by the attribute's own index. The loop position would not do, because
    // the loop covers enabled attributes only and would shift after a disabled one.
    const TEVKubject *rec =
        ki >= 0 && ki < int(evo.Kubjects().size()) ? evo.Kubjects()[size_t(ki)].get() : nullptr;
    for (TDivisitem *item : k->Divisitems()) {
      const TEVDivisitem *ev = rec ? rec->Divisitems.value(item) : nullptr;
      if (!ev)
        continue;
      const QList<double> counts = ev->Settled各班功积();
      // The count is a double but the field is an integer: 11.9999 becomes 12, where plain
      // truncation would give 11.
      if (banIndex < counts.size())
        row.insert(valueField(*k, *item), int(std::lround(counts[banIndex])));
    }
  }
}

void ClearRetClassValues(TViewRecord &row) {
  // Class name and teacher text survive, since FillRetClassValues does not write them. Erasing
  // returns the next entry, so the iterator advances only when an entry is kept.
  for (auto it = row.begin(); it != row.end();) {
    if (it.key() == kBan || it.key() == kBzr)
      ++it;
    else
      it = row.erase(it);
  }
}

QStringList RetSubjectFooters(const TEVO &evo, int mubjectIndex) {
  // Two texts come back even without figures, so a caller can read both positions unchecked.
  if (mubjectIndex < 0 || mubjectIndex >= int(evo.Mubjects().size()) ||
      !evo.Mubjects()[size_t(mubjectIndex)]->Maverage)
    return {QString(), QString()};
  const TEVMaverage *av = evo.Mubjects()[size_t(mubjectIndex)]->Maverage;
  return {format00(av->CalcSettled各班功均平均差()), format00(av->CalcSettled各班功均最大相差())};
}

// Any one condition suffices once the switch is on, and both limits are strict: 20 presets among
// 40 students (0.5) do not warn, 21 (0.525) do. Without students the share is skipped, avoiding a
// division by zero.
bool ResultWarningDue(bool switchOn, int nos预涉, int students, double 全科均差,
                      int disabledAttributes) {
  if (!switchOn)
    return false;
  if (students > 0 && double(nos预涉) / double(students) > 0.5)
    return true;
  if (全科均差 > 0.25)
    return true;
  return disabledAttributes != 0;
}

// The arguments are evaluated before the call, so the difference over all subjects is calculated
// even when the switch is off.
bool ResultWarningDue(const TInst &inst, const TEVO &evo, bool switchOn) {
  return ResultWarningDue(switchOn, inst.NOS预涉, int(inst.Students().size()), evo.Calc全科均差(),
                          inst.Kubjects ? inst.Kubjects->GetDisabledCount() : 0);
}

// Counts the steps in advance: classes, subjects plus one, published parameters, and the values of
// all attributes, disabled ones included. With 10 classes, 6 subjects of 2 parameters each, and
// two attributes with 2 and 3 values, this is 10 + 7 + 12 + 5 = 34.
int WorkspaceBuildProgressTotal(const TInst &inst) {
  int total = inst.Bans() ? inst.Bans()->Count() : 0;
  const QList<TMubject *> mubjects = mubjectsOf(inst);
  total += int(mubjects.size()) + 1;
  for (const TMubject *m : mubjects)
    total += m->Mexpr->PublishedMexparaCount;
  if (inst.Kubjects)
    for (const TKubject *k : inst.Kubjects->ToList())
      total += int(k->Divisitems().size());
  return total;
}
