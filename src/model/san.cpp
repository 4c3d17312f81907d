/*
 * Keeps the scatter groups of a task and their links to students and classes in step. Public entry
 * points check the member lists first and then go through insert(), which creates the group,
 * registers it with the classes and lets its members join. A student records membership twice, as
 * an entry in Sans_ with an Agree flag and as a place in the Sans list, and joinSan() and
 * quitSan() change the two together. Removal drops these references before the group is freed,
 * except while the task is being torn down.
 */
#include "model/san.h"

#include "engine/hwcheckret.h"
#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/student.h"

#include <QSet>
#include <cmath>

namespace {

void checkNoRepeat(const QList<TStudent *> &students) {
  QSet<TStudent *> seen;
  for (TStudent *s : students) {
    if (seen.contains(s))
      kwRaise(QStringLiteral("学生 %1 在互斥分散组中重复").arg(s->SN1Xingming()));
    seen.insert(s);
  }
}

// Joining twice has no further effect: the Agree flag keeps the group from being listed a second
// time.
void joinSan(TStudent *s, TSan *san) {
  TStudentSan &entry = s->Sans_[san];
  if (!entry.Agree) {
    entry.Agree = true;
    s->Sans.append(san);
  }
}

// The entry stays in Sans_ with Agree off, so a past member still refers to the group; Remove()
// relies on this to find such students.
void quitSan(TStudent *s, TSan *san) {
  auto it = s->Sans_.find(san);
  if (it != s->Sans_.end() && it->Agree) {
    it->Agree = false;
    s->Sans.removeOne(san);
  }
}

} // namespace

// --- TSan -----------------------------------------------------------------------------------

TSan::TSan(TSans *collection, const QString &name, const QList<TStudent *> &students)
    : Collection(collection), Name(name), Members(students) {
  calcFigures();
}

int TSan::Index() const {
  return Collection->IndexOf(this);
}

void TSan::calcFigures() {
  const int n = int(Collection->Inst->Students().size());
  const int k = NOA();
  if (n == 0) {
    NOAPercapita = 0;
    SD = 0;
    return;
  }
  // The indicator is 1 for the k members and 0 for the others, so its mean is p. With 40 students
  // and 10 members p is 0.25, the variance (0.0625 * 30 + 0.5625 * 10) / 40 = 0.1875 and SD about
  // 0.433.
  const double p = double(k) / n;
  NOAPercapita = p;
  SD = std::sqrt((p * p * (n - k) + (1 - p) * (1 - p) * k) / n);
}

void TSan::ChangeMembers(const QList<TStudent *> &students) {
  // Both checks run before anyone leaves, so a refused list changes nothing. The old members must
  // quit before Members is replaced, since that list is the record of who they are.
  CheckStuGroup(TNameKind::San, Name, students);
  checkNoRepeat(students);
  for (TStudent *s : Members)
    quitSan(s, this);
  Members.Sets(students);
  for (TStudent *s : Members)
    joinSan(s, this);
  calcFigures();
}

// --- TSans ----------------------------------------------------------------------------------

TSans::~TSans() {
  ClearItems();
}

// Makes no checks of its own; callers have checked the name and students. The TSan constructor
// works out the figures, and the members join once the classes have their entries.
TSan *TSans::insert(const QString &name, const QList<TStudent *> &students, int insertPosition) {
  TSan *p = insertAt(insertPosition, std::make_unique<TSan>(this, name, students));
  if (TBanGroup *bans = Inst->Bans())
    for (TBan *b : bans->Items())
      b->AddSan(p);
  for (TStudent *s : p->Members)
    joinSan(s, p);
  return p;
}

TSan *TSans::Add(const QString &name, const QList<TStudent *> &students, int insertPosition) {
  CheckStuGroup(TNameKind::San, name, students);
  checkNoRepeat(students);
  return insert(name, students, insertPosition);
}

TSan *TSans::Add(const QString &name, const QList<int> &indexes, int insertPosition) {
  return Add(name, StudentsAtIndexes(Inst, indexes, QStringLiteral("TSans.Add")), insertPosition);
}

TSan *TSans::Add(const QString &text, int insertPosition) {
  const TStuGroupText group = ReadStuGroupText(Inst, text, QStringLiteral("TSans.Add"));
  return Add(group.Name, group.Students, insertPosition);
}

QList<TSan *> TSans::addsChecked(const QStringList &names, const QList<QList<TStudent *>> &arrays,
                                 int insertPosition) {
  // Every group is checked before the first is inserted, so one bad array refuses the whole batch.
  // names must be at least as long as arrays.
  for (qsizetype i = 0; i < arrays.size(); ++i) {
    CheckStuGroup(TNameKind::San, names[i], arrays[i]);
    checkNoRepeat(arrays[i]);
  }
  return insertInOrder(arrays.size(), insertPosition, [&](qsizetype i, int position) {
    return insert(names[i], arrays[i], position);
  });
}

QList<TSan *> TSans::Adds(const QList<QList<TStudent *>> &arrays, int insertPosition) {
  QStringList names;
  for (qsizetype i = 0; i < arrays.size(); ++i)
    names.append(QString());
  return addsChecked(names, arrays, insertPosition);
}

QList<TSan *> TSans::Adds(const QStringList &names, const QList<QList<int>> &indexArrays,
                          int insertPosition) {
  // addsChecked() reads names by array position, so the two lists must match in length.
  if (names.size() != indexArrays.size())
    kwRaise(QStringLiteral("TSans.Adds"));
  QList<QList<TStudent *>> arrays;
  for (const QList<int> &indexes : indexArrays)
    arrays.append(StudentsAtIndexes(Inst, indexes, QStringLiteral("TSans.Adds")));
  return addsChecked(names, arrays, insertPosition);
}

void TSans::Remove(TSan *san) {
  const int i = IndexOf(san);
  if (i < 0)
    return;
  if (!Inst->TearingDown()) {
    // Members past and present hold the group's entries; the others have none.
    for (TStudent *s : Inst->Students())
      if (s->Sans_.contains(san))
        s->RemoveSan(san);
    if (TBanGroup *bans = Inst->Bans())
      for (TBan *b : bans->Items())
        b->RemoveSan(san);
  }
  // This frees the group, so it comes after students and classes have dropped their pointers to
  // it.
  eraseAt(i);
}

// Students and classes are emptied before the groups are freed. During teardown they are left
// untouched.
void TSans::ClearItems() {
  // All at once: removing group by group would look each one up among all the others.
  if (!Inst->TearingDown()) {
    for (TStudent *s : Inst->Students()) {
      s->Sans.clear();
      s->Sans_.clear();
    }
    if (TBanGroup *bans = Inst->Bans())
      for (TBan *b : bans->Items())
        b->Sans.clear();
  }
  while (!FItems.empty())
    FItems.pop_back();
}

bool TSans::Find(const QList<TStudent *> &students, TSan *&san) const {
  for (const auto &s : FItems)
    if (s->Members.CheckIsEqualTo(students)) {
      san = s.get();
      return true;
    }
  san = nullptr;
  return false;
}

bool TSans::Find(const QList<TStudent *> &students) const {
  TSan *san = nullptr;
  return Find(students, san);
}

QList<QList<TStudent *>> TSans::Get可以新增的易混读音组胚胎() const {
  const TStudents &students = Inst->Students();
  QStringList names;
  QStringList readings;
  for (const TStudent *s : students) {
    names.append(s->Xingming());
    readings.append(s->XingmingYin());
  }
  // Names and readings are passed in student order, so the positions in the result index the
  // students directly.
  const THWCheckRET ret(names, readings);
  QList<QList<TStudent *>> candidates;
  for (const THWSoundInfo *sound : ret.易混组List()) {
    const QList<int> positions = sound->ToItemIndexArray();
    // A sound group whose first student has no reading is not offered.
    if (students.at(positions.front())->XingmingYin().isEmpty())
      continue;
    QList<TStudent *> group;
    for (int i : positions)
      group.append(students.at(i));
    // Find() compares members as a set, so a group that already exists in another order is left
    // out too.
    if (!Find(group))
      candidates.append(group);
  }
  return candidates;
}

QString TSans::GetText() const {
  return StuGroupsText(ToList());
}

QJsonArray TSans::SaveToJosnArray() const {
  return StuGroupsJson(ToList());
}

void TSans::LoadFromJosn(const QJsonArray &ja) {
  const QList<TStuGroupText> groups = ReadStuGroupTexts(Inst, ja, QStringLiteral("TSans.Add"));
  // All strings are read and checked before the first insert. The new groups are appended to those
  // already present.
  for (const TStuGroupText &g : groups)
    CheckStuGroup(TNameKind::San, g.Name, g.Students);
  for (const TStuGroupText &g : groups)
    insert(g.Name, g.Students, -1);
}
