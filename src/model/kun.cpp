/*
 * Keeps the bundles and each student's link to its bundle in step. New bundles, whether given as
 * students, indexes, text or JSON, are resolved and checked first; only then does insert create
 * them and let their members join, so a refusal by these checks leaves the list as it was. Before
 * a bundle is changed or removed its members leave, except while the task is being torn down, when
 * removal skips that step.
 */
#include "model/kun.h"

#include "foundation/kwerror.h"
#include "model/inst.h"
#include "model/student.h"
#include "model/stuitems.h"

#include <QSet>

// --- TKun -----------------------------------------------------------------------------------

TKun::TKun(TKuns *collection, const QString &name, const QList<TStudent *> &students)
    : Collection(collection), Name(name), Members(students) {}

int TKun::Index() const {
  return Collection->IndexOf(this);
}

void TKun::join() {
  for (TStudent *s : Members)
    s->DoOnJoinKun(this);
}

void TKun::leave() {
  // A student whose Kun points to another bundle is passed over, so leaving this one cannot end
  // that membership.
  for (TStudent *s : Members)
    if (s->Kun == this)
      s->DoOnQuitKun();
}

void TKun::ChangeMembers(const QList<TStudent *> &students) {
  CheckStuGroup(TNameKind::Kun, Name, students);
  // The old members have to leave while Members still lists them, since leave and join both walk
  // that list.
  leave();
  Members.Sets(students);
  join();
}

std::pair<qint16, qint16> TKun::GetStuiCouple() const {
  if (Members.Count() < 2)
    kwRaise(QStringLiteral("TKun.GetStuiCouple"));
  return {qint16(Members[0]->Index()), qint16(Members[1]->Index())};
}

// Each touched bundle counts with all its members, so for a list without repeats the sum matches
// only when no member is left out. Given students 1, 2 and 3, with 2 and 3 forming a bundle, 1 + 2
// = 3 gives true; if student 4 is in that bundle too, 1 + 3 = 4 against 3 gives false. An empty
// list gives true.
bool TKun::CheckStuArray_若有捆绑则是否完整包含(const QList<TStudent *> &students) {
  int withoutKun = 0;
  QSet<TKun *> touched;
  for (TStudent *s : students) {
    if (s->Kun)
      touched.insert(s->Kun);
    else
      ++withoutKun;
  }
  int members = 0;
  for (TKun *k : touched)
    members += k->Members.Count();
  return withoutKun + members == students.size();
}

// --- TKuns ----------------------------------------------------------------------------------

TKuns::~TKuns() {
  ClearItems();
}

// Refuses a student that is given twice (within one array or across arrays) or that is in
// a bundle already: a student belongs to at most one bundle.
void TKuns::checkFree(const QList<QList<TStudent *>> &arrays) const {
  QSet<TStudent *> seen;
  for (const QList<TStudent *> &students : arrays)
    for (TStudent *s : students) {
      if (s->Kun)
        kwRaise(
            QStringLiteral("学生 %1 已在同班捆绑 %2 中").arg(s->SN1Xingming(), s->Kun->ToFNS()));
      if (seen.contains(s))
        kwRaise(QStringLiteral("学生 %1 在同班捆绑中重复").arg(s->SN1Xingming()));
      seen.insert(s);
    }
}

// Checks nothing itself: callers run CheckStuGroup and checkFree beforehand.
TKun *TKuns::insert(const QString &name, const QList<TStudent *> &students, int insertPosition) {
  TKun *p = insertAt(insertPosition, std::make_unique<TKun>(this, name, students));
  p->join();
  return p;
}

TKun *TKuns::Add(const QString &name, const QList<TStudent *> &students, int insertPosition) {
  CheckStuGroup(TNameKind::Kun, name, students);
  checkFree({students});
  return insert(name, students, insertPosition);
}

TKun *TKuns::Add(const QString &name, const QList<int> &indexes, int insertPosition) {
  return Add(name, StudentsAtIndexes(Inst, indexes, QStringLiteral("TKuns.Add")), insertPosition);
}

TKun *TKuns::Add(const QString &text, int insertPosition) {
  const TStuGroupText group = ReadStuGroupText(Inst, text, QStringLiteral("TKuns.Add"));
  return Add(group.Name, group.Students, insertPosition);
}

QList<TKun *> TKuns::Adds(const QStringList &names, const QList<QList<int>> &indexArrays,
                          int insertPosition) {
  if (names.size() != indexArrays.size())
    kwRaise(QStringLiteral("TKuns.Adds"));
  QList<QList<TStudent *>> arrays;
  for (const QList<int> &indexes : indexArrays)
    arrays.append(StudentsAtIndexes(Inst, indexes, QStringLiteral("TKuns.Adds")));
  for (qsizetype i = 0; i < arrays.size(); ++i)
    CheckStuGroup(TNameKind::Kun, names[i], arrays[i]);
  // One call covers all arrays, because a student shared by two of the new bundles has no Kun set
  // yet and shows up only as a repeat.
  checkFree(arrays);
  return insertInOrder(arrays.size(), insertPosition, [&](qsizetype i, int position) {
    return insert(names[i], arrays[i], position);
  });
}

void TKuns::Remove(TKun *kun) {
  const int i = IndexOf(kun);
  if (i < 0)
    return;
  if (!Inst->TearingDown())
    kun->leave();
  // Frees the bundle, so its members must have left by now.
  eraseAt(i);
}

void TKuns::ClearItems() {
  // From the back, without looking each bundle up among the others.
  while (!FItems.empty()) {
    if (!Inst->TearingDown())
      FItems.back()->leave();
    FItems.pop_back();
  }
}

static QList<TKun *> kunsByFixed(const std::vector<std::unique_ptr<TKun>> &items, int size,
                                 bool fixed) {
  QList<TKun *> list;
  for (const auto &k : items) {
    // An empty bundle is skipped even for size -1, since Members[0] is read next.
    if (k->Members.Count() == 0 || (size != -1 && k->Members.Count() != size))
      continue;
    if (k->Members[0]->KwingIsFixed() == fixed)
      list.append(k.get());
  }
  return list;
}

QList<TKun *> TKuns::GetKunArray_Kwing固定死(int size) const {
  return kunsByFixed(FItems, size, true);
}

QList<TKun *> TKuns::GetKunArray_Kwing非定死(int size) const {
  return kunsByFixed(FItems, size, false);
}

QString TKuns::GetText() const {
  return StuGroupsText(ToList());
}

QJsonArray TKuns::SaveToJosnArray() const {
  return StuGroupsJson(ToList());
}

void TKuns::LoadFromJosn(const QJsonArray &ja) {
  // Read every text first, so that a bad one changes nothing.
  const QList<TStuGroupText> groups = ReadStuGroupTexts(Inst, ja, QStringLiteral("TKuns.Add"));
  QList<QList<TStudent *>> arrays;
  for (const TStuGroupText &g : groups) {
    CheckStuGroup(TNameKind::Kun, g.Name, g.Students);
    arrays.append(g.Students);
  }
  checkFree(arrays);
  // Position -1 appends, so the loaded bundles follow those already in the list, in array order.
  for (const TStuGroupText &g : groups)
    insert(g.Name, g.Students, -1);
}
