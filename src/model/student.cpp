/*
 * Turns stored JSON objects or imported table rows into the student objects of the current task,
 * keeps their preset links to classes and head teachers, and derives the candidate classes from
 * those presets. Both sources end in registerNew, which hands ownership to FOwned and appends the
 * raw pointer to the list itself, so the two run in parallel and a student's number is its
 * position plus one. The creators find the task through CurrentInst(), which the loaders set for
 * their duration. KwingShortListGet has to run before the queries about fixed or open candidates.
 * The remaining functions write view records and JSON, and convert between positions, numbers,
 * texts and student pointers.
 */
#include "model/student.h"

#include "engine/handict.h"
#include "foundation/gx.h"
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/smallrecords.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/markitem.h"
#include "model/stimb.h"
#include "service/scunit.h"

#include <QJsonValue>

namespace {
// Largest number of students a task may have (positions are 16-bit signed).
constexpr int kMaxStudents = 32767;

// A mark text: empty is missing; anything else must be a number.
bool readMark(const QString &text, const QString &subject, double &value) {
  // An empty text returns false without touching value, so the caller's default stays in place.
  if (text.isEmpty())
    return false;
  if (!tryParseNumber(text, value))
    kwRaise(QStringLiteral("科目“%1”的分值“%2”不是有效的数字。").arg(subject, text));
  return true;
}

// Accepts a member stored as a number or as a string and gives text for both. A missing key, or a
// value of another type, gives an empty text, which readMark then takes as a missing mark.
QString memberText(const QJsonObject &jo, const QString &key) {
  const QJsonValue v = jo.value(key);
  if (v.isDouble())
    return formatNumber(v.toDouble());
  return v.toString();
}

TStudents &studentsOf(TInst *inst) {
  if (!inst)
    kwRaise(QStringLiteral("TStudent: 没有当前任务"));
  return inst->Students();
}
} // namespace

// --- TStudentList ---------------------------------------------------------------------------

bool TStudentList::FindBySN1(int SN1, TStudent *&aItem) const {
  // Linear search. aItem is assigned only on a hit, so after false it still holds what the caller
  // put there.
  for (TStudent *s : *this) {
    if (s->SN1() == SN1) {
      aItem = s;
      return true;
    }
  }
  return false;
}

TStudent *TStudentList::GetBySN1(int SN1) const {
  TStudent *s = nullptr;
  if (!FindBySN1(SN1, s))
    kwRaise(QStringLiteral("TStudentList.GetBySN1"));
  return s;
}

bool TStudentList::FindBySN1Xingming(const QString &SN1Xingming, TStudent *&aItem) const {
  for (TStudent *s : *this) {
    if (s->SN1Xingming() == SN1Xingming) {
      aItem = s;
      return true;
    }
  }
  return false;
}

// Splits a key made by SN1Xingming back into number and name. A name may itself begin with digits,
// so the split is ambiguous and each one is tested against the list: "123ab" is tried as 1 with
// "23ab", 12 with "3ab" and 123 with "ab", and the shortest number that fits wins. The number
// leads straight to position sn1 - 1, so the list must stay in number order without gaps.
TStudent *TStudents::FindByKey(QStringView key) const {
  // Try each run of leading digits (no leading zero) as the SN1.
  qint64 sn1 = 0;
  // The limit of ten digits keeps the qint64 sum from overflowing, and the size test comes first
  // so that key[0] is not read from an empty key.
  for (qsizetype i = 0;
       i < key.size() && i < 10 && key[i] >= u'0' && key[i] <= u'9' && key[0] != u'0'; ++i) {
    sn1 = sn1 * 10 + (key[i].unicode() - u'0');
    if (sn1 >= 1 && sn1 <= size() && at(sn1 - 1)->Xingming() == key.mid(i + 1))
      return at(sn1 - 1);
  }
  return nullptr;
}

TStudent *TStudentList::GetBySN1Xingming(const QString &SN1Xingming) const {
  TStudent *s = nullptr;
  if (!FindBySN1Xingming(SN1Xingming, s))
    kwRaise(QStringLiteral("TStudentList.GetBySN1Xingming"));
  return s;
}

QString TStudentList::GetSS_SN1Xingming() const {
  return StudentsToSN1XingmingText(*this);
}

// --- TStudent: creation ---------------------------------------------------------------------

TStudent::TStudent(TInst *inst, int index, const QString &xingming, const QString &yin)
    : FInst(inst), FIndex(index), FXingming(xingming), FXingmingYin(yin), FPYM(HWYinToPYM(yin)) {
  // Sizes the three value lists after the task's layout, so that index i means the same subject,
  // attribute or note in the student as in the layout. The creators write by these indexes without
  // checking them again.
  const TStudentLayout layout = inst->StudentLayout();
  Mubjects.resize(layout.MubjectNames.size());
  Kubjects.resize(layout.KubjectNames.size());
  Notes.resize(layout.NoteNames.size());
}

// The last step of both creators. The checks come first, so a refused student is freed by its
// unique_ptr and the lists stay as they were. The presets are linked only after the student is in
// the lists. An exception from that point on leaves it there, and the loaders remove it again with
// truncate.
TStudent *TStudent::registerNew(std::unique_ptr<TStudent> student,
                                const QList<T预涉Pair<TBan>> &bans,
                                const QList<T预涉Pair<TBzr>> &bzrs) {
  TInst *inst = student->FInst;
  TStudents &students = inst->Students();
  if (!NoDuplicatePairs(bans) || !NoDuplicatePairs(bzrs))
    kwRaise(QStringLiteral("学生“%1”的预设中有重复的项目。").arg(student->FXingming));
  // The number in the key comes from the position given at construction, so no other student may
  // be added between constructing this one and registering it.
  const QString key = student->SN1Xingming();
  if (inst->SBBContains(key))
    kwRaise(QStringLiteral("名称“%1”已被使用。").arg(key));
  // Room is made in both lists before either grows. Otherwise a failed allocation between the two
  // appends would leave FOwned one longer than the list, and truncate relies on equal lengths.
  ReserveOneMore(students.FOwned);
  ReserveOneMore(students);
  TStudent *raw = student.get();
  students.FOwned.push_back(std::move(student));
  students.append(raw);
  for (const auto &[ban, fz] : bans)
    raw->预涉BanAdd(ban, fz);
  for (const auto &[bzr, fz] : bzrs)
    raw->预涉BzrAdd(bzr, fz, true);
  return raw;
}

namespace {
// Parses a stored or imported preset text; a text that does not parse, names an item twice
// or mixes signs within the classes or within the head teachers raises.
void parseStudentPresets(TInst *inst, const QString &xingming, const QString &text,
                         QList<T预涉Pair<TBzr>> &bzrs, QList<T预涉Pair<TBan>> &bans) {
  // No text means no presets: both lists stay empty.
  if (text.isEmpty())
    return;
  if (!inst->Try预涉BBText语法Ok(text))
    kwRaise(QStringLiteral("学生“%1”的预设“%2”无效。").arg(xingming, text));
  inst->预涉BBTextToPairArray(text, bzrs, bans);
}
} // namespace

// Builds a student from the object that SaveToJosn writes. Its number is not read from the object
// but follows from the current size of the list, so the order of the array decides the numbering.
TStudent *TStudent::CreateFromJosn(const QJsonObject &jo) {
  TInst *inst = CurrentInst();
  TStudents &students = studentsOf(inst);
  // Tested before the student is made: with 32766 students one more is accepted, with 32767 it
  // raises.
  if (students.size() >= kMaxStudents)
    kwRaise(QStringLiteral("学生人数不能超过 %1。").arg(kMaxStudents));
  const QString xingming = jo.value(QStringLiteral("姓名")).toString();
  std::unique_ptr<TStudent> s(new TStudent(inst, static_cast<int>(students.size()), xingming,
                                           jo.value(QStringLiteral("读音")).toString()));
  QString presetText;
  // The presence of the key decides, not its content: an empty "预涉" means no presets and does not
  // fall back to "预设班级".
  if (jo.contains(QStringLiteral("预涉")))
    presetText = jo.value(QStringLiteral("预涉")).toString();
  else
    presetText = jo.value(QStringLiteral("预设班级")).toString();
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  parseStudentPresets(inst, xingming, presetText, bzrs, bans);

  const TStudentLayout layout = inst->StudentLayout();
  for (int i = 0; i < layout.MubjectNames.size(); ++i) {
    // Marks of composite subjects are not taken from the object, even though SaveToJosn writes
    // them along with the others.
    if (layout.MubjectComposite.value(i))
      continue;
    const QString &name = layout.MubjectNames.at(i);
    TStudentMubject &m = s->Mubjects[i];
    // A stored zero counts as a real mark here, whereas CreateFromRow can be told to drop it.
    m.MarkIsNull = !readMark(memberText(jo, name), name, m.MarkValue);
  }
  for (int i = 0; i < layout.KubjectNames.size(); ++i)
    s->Kubjects[i].Divistring = memberText(jo, layout.KubjectNames.at(i));
  for (int i = 0; i < layout.NoteNames.size(); ++i)
    s->Notes[i].Value = memberText(jo, layout.NoteNames.at(i));
  // Only the first character counts. With the member missing or empty, Visible keeps its initial
  // value.
  const QString visible = jo.value(QStringLiteral("Visible")).toString();
  if (!visible.isEmpty())
    s->Visible = Char01ToBoolean(visible.at(0));
  return registerNew(std::move(s), bans, bzrs);
}

// Builds a student from a row of texts. DMarks is indexed by the full subject list, composite
// subjects included. A list that is too short yields empty texts through value(i), hence missing
// marks rather than an error.
TStudent *TStudent::CreateFromRow(const TRow &row, bool _零分忽略) {
  TInst *inst = CurrentInst();
  TStudents &students = studentsOf(inst);
  if (students.size() >= kMaxStudents)
    kwRaise(QStringLiteral("学生人数不能超过 %1。").arg(kMaxStudents));
  std::unique_ptr<TStudent> s(
      new TStudent(inst, static_cast<int>(students.size()), row.Xingming, row.XingmingYin));
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  parseStudentPresets(inst, row.Xingming, row.预涉Text, bzrs, bans);
  const TStudentLayout layout = inst->StudentLayout();
  for (int i = 0; i < layout.MubjectNames.size(); ++i) {
    if (layout.MubjectComposite.value(i))
      continue;
    TStudentMubject &m = s->Mubjects[i];
    double value = 0;
    if (!readMark(row.DMarks.value(i), layout.MubjectNames.at(i), value)) {
      m.MarkIsNull = true;
      continue;
    }
    // With _零分忽略 set, a mark of "0" becomes a missing mark and MarkValue is left alone; without
    // it, 0 is stored as a mark. Other values are stored either way.
    m.MarkIsNull = value == 0 ? _零分忽略 : false;
    if (!m.MarkIsNull)
      m.MarkValue = value;
  }
  for (int i = 0; i < layout.KubjectNames.size(); ++i)
    s->Kubjects[i].Divistring = row.Divistrings.value(i);
  for (int i = 0; i < layout.NoteNames.size(); ++i)
    s->Notes[i].Value = row.Notes.value(i);
  s->Visible = row.Visible;
  return registerNew(std::move(s), bans, bzrs);
}

// Copies the table's current row into a TRow and leaves the checks to CreateFromRow. The cursor
// must stand on a row, and the caller moves it.
TStudent *TStudent::CreateFromStimbRecord(const TStimb &Stimb, bool _零分忽略, bool _Visible) {
  TInst *inst = CurrentInst();
  // Called for its exception alone: without a current task it raises here, before inst is used
  // below.
  studentsOf(inst);
  TRow row;
  row.Xingming = Stimb.XingmingAsString();
  row.XingmingYin = Stimb.XingmingYinAsString();
  row.预涉Text = Stimb.预涉AsString();
  const TStudentLayout layout = inst->StudentLayout();
  // The table numbers only the directly marked subjects, while DMarks needs a place for each
  // subject. With subjects A (direct), B (composite) and C (direct), the list becomes mark 0, an
  // empty text, mark 1.
  int direct = 0;
  for (int i = 0; i < layout.MubjectNames.size(); ++i)
    row.DMarks.append(layout.MubjectComposite.value(i) ? QString()
                                                       : Stimb.DMubjectMarkAsString(direct++));
  for (int i = 0; i < layout.KubjectNames.size(); ++i)
    row.Divistrings.append(Stimb.Divistring(i));
  for (int i = 0; i < layout.NoteNames.size(); ++i)
    row.Notes.append(Stimb.NoteAsString(i));
  row.Visible = _Visible;
  return CreateFromRow(row, _零分忽略);
}

// Takes the student out of the lists of its classes and head teachers, which would otherwise keep
// a dangling pointer. During the teardown of the whole task this is skipped, since those objects
// are going away as well. No exception may leave a destructor, so failures while unlinking are
// swallowed.
TStudent::~TStudent() {
  if (!FInst->TearingDown()) {
    try {
      预涉Clear(true);
      if (KwingShortList)
        KwingShortListClear();
    } catch (...) {
      // Freeing goes on: the links were already inconsistent.
    }
    if (SettledBan)
      SettledBan->SettledStudents.removeAll(this);
  }
}

// Number and name without a separator: number 12 and name "ab" give "12ab". FindByKey is the
// reverse.
QString TStudent::SN1Xingming() const {
  return QString::number(SN1()) + FXingming;
}

// The number is not written, because the position in the saved array restores it. A missing mark
// is written as an empty text, which readMark reads back as missing, so it stays distinct from a
// mark of 0.
QJsonObject TStudent::SaveToJosn() const {
  QJsonObject jo;
  if (预涉Haved())
    jo.insert(QStringLiteral("预涉"), GetTextOf预涉());
  jo.insert(QStringLiteral("姓名"), FXingming);
  jo.insert(QStringLiteral("读音"), FXingmingYin);
  const TStudentLayout layout = FInst->StudentLayout();
  // The layout is asked for anew and may by now name more subjects than this student has entries,
  // so both sizes limit the loop. The same holds for attributes and notes.
  for (int i = 0; i < layout.MubjectNames.size() && i < Mubjects.size(); ++i) {
    const TStudentMubject &m = Mubjects.at(i);
    jo.insert(layout.MubjectNames.at(i), m.MarkIsNull ? QString() : formatNumber(m.MarkValue));
  }
  for (int i = 0; i < layout.KubjectNames.size() && i < Kubjects.size(); ++i)
    jo.insert(layout.KubjectNames.at(i), Kubjects.at(i).Divistring);
  for (int i = 0; i < layout.NoteNames.size() && i < Notes.size(); ++i)
    jo.insert(layout.NoteNames.at(i), Notes.at(i).Value);
  jo.insert(QStringLiteral("Visible"), Visible ? QStringLiteral("1") : QStringLiteral("0"));
  return jo;
}

// --- presets --------------------------------------------------------------------------------

void TStudent::预涉BanAdd(TBan *ban, T负正 fz) {
  // Links both sides: the class enters the student's presets and the student enters the class's
  // list.
  AddLink(预涉Bans, ban, &ban->预涉Students, this, fz);
}

void TStudent::预涉BanRemove(TBan *ban) {
  RemoveLink(预涉Bans, ban, &ban->预涉Students, this);
}

// With 师联动 false only the student's side is recorded and the head teacher's list is not passed on,
// for a caller that looks after that side itself.
void TStudent::预涉BzrAdd(TBzr *bzr, T负正 fz, bool 师联动) {
  AddLink(预涉Bzrs, bzr, 师联动 ? &bzr->预涉Students : nullptr, this, fz);
}

void TStudent::预涉BzrRemove(TBzr *bzr, bool 对方联动) {
  RemoveLink(预涉Bzrs, bzr, 对方联动 ? &bzr->预涉Students : nullptr, this);
}

// Adds to whatever presets the student already has, unlike 预涉Get, which insists on a student
// without any.
void TStudent::预涉ItemsGetFromText(const QString &text) {
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  FInst->预涉BBTextToPairArray(text, bzrs, bans);
  for (const auto &[ban, fz] : bans)
    预涉BanAdd(ban, fz);
  for (const auto &[bzr, fz] : bzrs)
    预涉BzrAdd(bzr, fz, true);
}

void TStudent::预涉Get(const QString &Text, bool 师联动) {
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  if (!FInst->Try预涉BBTextToPairArray(Text, bzrs, bans))
    kwRaise(QStringLiteral("TStudent.预涉Get"));
  预涉Get(bzrs, bans, 师联动);
}

// Requires a student without presets and lists without duplicates. Both are tested before the
// first link is made, so a refusal changes nothing.
void TStudent::预涉Get(const QList<T预涉Pair<TBzr>> &bzrAry, const QList<T预涉Pair<TBan>> &banAry,
                       bool 师联动) {
  if (预涉Haved() || !NoDuplicatePairs(bzrAry) || !NoDuplicatePairs(banAry))
    kwRaise(QStringLiteral("TStudent.预涉Get"));
  for (const auto &[bzr, fz] : bzrAry)
    预涉BzrAdd(bzr, fz, 师联动);
  for (const auto &[ban, fz] : banAry)
    预涉BanAdd(ban, fz);
}

// 师联动 matters for the head teachers only; links to classes are undone on both sides in either
// case.
void TStudent::预涉Clear(bool 师联动) {
  for (const auto &[bzr, fz] : 预涉Bzrs.Pairs())
    预涉BzrRemove(bzr, 师联动);
  for (const auto &[ban, fz] : 预涉Bans.Pairs())
    预涉BanRemove(ban);
}

// Classes come first, then head teachers, joined by commas. The same text goes into the saved
// object and into the backup.
QString TStudent::GetTextOf预涉() const {
  return JoinDelimitedText(预涉Bans.GetTextItems() + 预涉Bzrs.GetTextItems(), u',');
}

bool TStudent::预涉SameToAnother(const TStudent *Another) const {
  return 预涉Bans.SameToAnother(Another->预涉Bans) && 预涉Bzrs.SameToAnother(Another->预涉Bzrs);
}

// The backup is a text, not a set of pointers, so restoring parses it again against the task as it
// is then. A second backup overwrites the first.
void TStudent::预涉Backup() {
  预涉TextBak = GetTextOf预涉();
}

// Clearing has to come first because 预涉Get raises while presets exist. An empty backup leaves the
// student without presets. The backup is used up by a successful restore, so a second call would
// only clear.
void TStudent::预涉ClearAndthenRestore() {
  预涉Clear(true);
  if (!预涉TextBak.isEmpty())
    预涉Get(预涉TextBak, true);
  预涉TextBak.clear();
}

// --- candidate classes ----------------------------------------------------------------------

QList<TBan *> TStudent::CalcKwingBans() const {
  // Combines the class presets with the classes of the preset head teachers. Within each of the
  // two kinds the signs must be uniform, because a single sign then selects the set operation for
  // the whole kind.
  const TBanGroup *base = FInst->Bans();
  const QList<TBan *> all = base ? base->Items() : QList<TBan *>();
  const bool hasBans = 预涉Bans.Haved();
  const bool hasBzrs = 预涉Bzrs.Haved();
  if (!hasBans && !hasBzrs)
    return all;
  QList<TBan *> T;
  // T collects the classes in which the listed head teachers are settled, each class once. A head
  // teacher without a settled class adds nothing, so T can be empty although presets exist.
  if (hasBzrs) {
    for (const auto &[bzr, fz] : 预涉Bzrs.Pairs())
      if (bzr->SettledBan && !T.contains(bzr->SettledBan))
        T.append(bzr->SettledBan);
  }
  // Only classes are preset: positive ones are the candidates themselves, negative ones are taken
  // away from all classes.
  if (!hasBzrs) {
    return 预涉Bans.fzUniform() > 0 ? 预涉Bans.fzArray_Items(1)
                                    : TGX::ListSubtract<TBan *>(all, 预涉Bans.fzArray_Items(-1));
  }
  // Only head teachers are preset: T itself if they are wanted, all classes except T if they are
  // not. If wanted head teachers have no class yet, the result is empty.
  const T负正 tz = 预涉Bzrs.fzUniform();
  if (!hasBans)
    return tz > 0 ? T : TGX::ListSubtract<TBan *>(all, T);
  // Wanted classes P widen or shrink with the head teachers: with P = {1, 2} and T = {2, 3},
  // wanted head teachers give {1, 2, 3} and unwanted ones give {1}. T is reduced by P before the
  // union so that class 2 does not appear twice.
  const T负正 bz = 预涉Bans.fzUniform();
  if (bz > 0) {
    const QList<TBan *> &P = 预涉Bans.fzArray_Items(1);
    return tz > 0 ? TGX::Union<TBan *>(P, TGX::Subtract<TBan *>(T, P))
                  : TGX::Subtract<TBan *>(P, T);
  }
  // Unwanted classes are removed first. With classes 1 to 5, class 2 excluded and T = {2, 3},
  // wanted head teachers leave {3} and unwanted ones leave {1, 4, 5}.
  const QList<TBan *> notN = TGX::ListSubtract<TBan *>(all, 预涉Bans.fzArray_Items(-1));
  return tz > 0 ? TGX::Intersect<TBan *>(notN, T) : TGX::Subtract<TBan *>(notN, T);
}

// Students without presets share the base group of all classes; the others get a group for their
// computed candidates. The result is a snapshot: after a change of the presets, or of a preset
// head teacher's class, this must be called again.
void TStudent::KwingShortListGet() {
  TBanGroup *group = nullptr;
  if (!预涉Haved())
    group = FInst->Bans();
  else
    group = FInst->GetBanGroup(CalcKwingBans(), true);
  if (!group)
    kwRaise(QStringLiteral("TStudent.KwingShortListGet"));
  // Count the new use before the old one is released: when both are the same group, its
  // last release must not free it.
  ++group->FkwingshortlistReferCount;
  if (KwingShortList)
    KwingShortListClear();
  KwingShortList = group;
}

// Gives up one use of the group and frees it with the last one, except for the base group, which
// belongs to the task however low its count falls. Without a list the call does nothing, so it may
// be repeated.
void TStudent::KwingShortListClear() {
  TBanGroup *group = KwingShortList;
  if (!group)
    return;
  KwingShortList = nullptr;
  if (--group->FkwingshortlistReferCount == 0 && !group->IsBase())
    FInst->FreeBanGroup(group);
}

// Fixed means exactly one candidate class. Raises if KwingShortListGet has not run, rather than
// reporting an unknown state as not fixed.
bool TStudent::KwingIsFixed() const {
  if (!KwingShortList)
    kwRaise(QStringLiteral("TStudent.KwingIsFixed"));
  return KwingShortList->Count() == 1;
}

TBan *TStudent::KwingFixedBan() const {
  return KwingIsFixed() ? KwingShortList->Item(0) : nullptr;
}

bool TStudent::Kwing非定死无捆绑() const {
  return !KwingIsFixed() && Kun == nullptr;
}

// --- scatter groups -------------------------------------------------------------------------

void TStudent::RemoveSan(TSan *San) {
  // A group whose entry has Agree set is also listed in Sans, so it must leave both containers. A
  // group that is not present changes nothing.
  auto it = Sans_.find(San);
  if (it != Sans_.end() && it->Agree) {
    it->Agree = false;
    Sans.removeOne(San);
  }
  Sans_.remove(San);
}

// --- view records ---------------------------------------------------------------------------

void TStudent::ViewRecord_全纪录填写(TViewRecord &DBRecord, bool 填写录取班级) const {
  // Fields without a value are removed rather than skipped, so a record that is filled a second
  // time does not keep an old preset or class.
  DBRecord.insert(QStringLiteral("SN1"), SN1());
  if (预涉Haved())
    DBRecord.insert(QStringLiteral("预涉"), GetTextOf预涉());
  else
    DBRecord.remove(QStringLiteral("预涉"));
  DBRecord.insert(QStringLiteral("Xingming"), FXingming);
  if (填写录取班级)
    ViewDBRecord_局部字段填写_录取班级(DBRecord);
  const TStudentLayout layout = FInst->StudentLayout();
  QList<int> all;
  for (int i = 0; i < layout.MubjectNames.size(); ++i)
    all.append(i);
  ViewDBRecord_局部字段填写_分值(DBRecord, all);
  for (int i = 0; i < layout.KubjectNames.size() && i < Kubjects.size(); ++i)
    DBRecord.insert(layout.KubjectNames.at(i), Kubjects.at(i).Divistring);
  for (int i = 0; i < layout.NoteNames.size() && i < Notes.size(); ++i)
    DBRecord.insert(layout.NoteNames.at(i), Notes.at(i).Value);
}

void TStudent::ViewDBRecord_局部字段填写_录取班级(TViewRecord &DBRecord) const {
  if (SettledBan)
    DBRecord.insert(QStringLiteral("SettledBan"), SettledBan->Name());
  else
    DBRecord.remove(QStringLiteral("SettledBan"));
}

// Refreshes only the subjects given by index, in two fields each: subject "A" fills "A|Mark" and
// "A|OrderHL". The values come from the subject's MarkItem, not from MarkValue, so without a
// MarkItem both fields are removed even if a mark was loaded.
void TStudent::ViewDBRecord_局部字段填写_分值(TViewRecord &DBRecord,
                                              const QList<int> &mubjects) const {
  const TStudentLayout layout = FInst->StudentLayout();
  for (int i : mubjects) {
    const QString name = layout.MubjectNames.value(i);
    const QString markField = name + QStringLiteral("|Mark");
    const QString orderField = name + QStringLiteral("|OrderHL");
    const TMarkItem *item = i < Mubjects.size() ? Mubjects.at(i).MarkItem : nullptr;
    if (item) {
      DBRecord.insert(markField, item->Mark);
      DBRecord.insert(orderField, item->OrderHL());
    } else {
      DBRecord.remove(markField);
      DBRecord.remove(orderField);
    }
  }
}

// --- TStudents ------------------------------------------------------------------------------

TStudents::~TStudents() {
  ClearItems();
}

void TStudents::ClearItems() {
  truncate(0);
}

// Removes from the end, so the remaining students keep their positions and thus their numbers. The
// pointer leaves the list before pop_back destroys the student, so the list never holds a
// destroyed one.
void TStudents::truncate(qsizetype count) {
  while (size() > count) {
    removeLast();
    FOwned.pop_back();
  }
}

// Appends to the students already present, all or nothing: if one entry is refused, those added by
// this call are removed again and the exception goes on to the caller.
void TStudents::LoadFromJosn(const QJsonArray &joArray) {
  const qsizetype before = size();
  try {
    // CreateFromJosn works on the current task, so this list's own task has to be the current one
    // during the loop.
    TCurrentInstScope scope(FInst);
    for (const QJsonValue &v : joArray) {
      if (!v.isObject())
        kwRaise(QStringLiteral("学生列表中含有非对象项。"));
      TStudent::CreateFromJosn(v.toObject());
    }
  } catch (...) {
    truncate(before);
    throw;
  }
}

// Moves the table's cursor from the first row to past the last and does not put it back. As in
// LoadFromJosn, a refused row undoes the whole load.
void TStudents::LoadFromStimb(TStimb &Stimb, bool 零分忽略) {
  const qsizetype before = size();
  try {
    TCurrentInstScope scope(FInst);
    for (Stimb.First(); !Stimb.Eof(); Stimb.Next())
      TStudent::CreateFromStimbRecord(Stimb, 零分忽略, true);
  } catch (...) {
    truncate(before);
    throw;
  }
}

QJsonArray TStudents::SaveToJosnArray() const {
  QJsonArray arr;
  for (TStudent *s : *this)
    arr.append(s->SaveToJosn());
  return arr;
}

int TStudents::GetNOS预涉() const {
  return GetArrayStudents预涉Haved().size();
}

TStudentList TStudents::GetArrayStudents预涉Haved() const {
  TStudentList result;
  for (TStudent *s : *this)
    if (s->预涉Haved())
      result.append(s);
  return result;
}

// Each student with no Kun must already have a KwingShortList, which is read here without a test;
// for the others it is not looked at.
TStudentList TStudents::GetArrayStudents_Kwing固定死非捆个项() const {
  TStudentList result;
  for (TStudent *s : *this)
    if (!s->Kun && s->KwingShortList->Count() == 1)
      result.append(s);
  return result;
}

// Two or more candidates are required, so a student whose list is empty appears neither here nor
// in the fixed ones.
TStudentList TStudents::GetArrayStudents_Kwing非定死非捆个项() const {
  TStudentList result;
  for (TStudent *s : *this)
    if (!s->Kun && s->KwingShortList->Count() >= 2)
      result.append(s);
  return result;
}

// Appends the visible students' records to what the data set already holds; it is not emptied
// first.
void TStudents::ViewDataSet_全纪录填写(TViewDataSet &ViewDataSet, bool 填写录取班级) const {
  for (TStudent *s : *this) {
    if (!s->Visible)
      continue;
    TViewRecord record;
    s->ViewRecord_全纪录填写(record, 填写录取班级);
    ViewDataSet.append(record);
  }
}

// --- conversions ----------------------------------------------------------------------------

bool SameSettledBan(const QList<TStudent *> &students) {
  // An empty list counts as the same, since the loop never reaches first(). Students who all have
  // no class count as the same too.
  for (TStudent *s : students)
    if (s->SettledBan != students.first()->SettledBan)
      return false;
  return true;
}

// Positions start at 0. Order and repeats are kept, and one position out of range raises instead
// of being skipped.
QList<TStudent *> IndexesToStudents(const QList<int> &positions) {
  const TStudents &students = studentsOf(CurrentInst());
  QList<TStudent *> result;
  for (int p : positions) {
    if (p < 0 || p >= students.size())
      kwRaise(QStringLiteral("学生位置 %1 超出范围（共 %2 名学生）。").arg(p).arg(students.size()));
    result.append(students.at(p));
  }
  return result;
}

// Widens 16-bit positions, which suffice because the student limit of 32767 puts the last position
// at 32766.
QList<TStudent *> ShortIndexesToStudents(const QList<qint16> &positions) {
  return IndexesToStudents(QList<int>(positions.begin(), positions.end()));
}

// Numbers start at 1, so number n is found at position n - 1, and 0 is refused.
QList<TStudent *> SN1sToStudents(const QList<int> &numbers) {
  const TStudents &students = studentsOf(CurrentInst());
  QList<TStudent *> result;
  for (int n : numbers) {
    if (n < 1 || n > students.size())
      kwRaise(QStringLiteral("学生序号 %1 超出范围（1 到 %2）。").arg(n).arg(students.size()));
    result.append(students.at(n - 1));
  }
  return result;
}

QList<int> StudentsToSN1s(const QList<TStudent *> &students) {
  QList<int> result;
  for (TStudent *s : students)
    result.append(s->SN1());
  return result;
}

// Reads a comma-separated text such as "3,1,7" and keeps its order; StudentsToSN1Text writes the
// same form.
QList<TStudent *> SN1TextToStudents(const QString &text) {
  return SN1sToStudents(SplitToIntArray(text, u','));
}

QString StudentsToSN1Text(const QList<TStudent *> &students) {
  return JoinIntArray(StudentsToSN1s(students), u',');
}

// Number and name run together, with commas between students, as in "1ab,2cd".
QString StudentsToSN1XingmingText(const QList<TStudent *> &students) {
  QStringList parts;
  for (TStudent *s : students)
    parts.append(s->SN1Xingming());
  return parts.join(u',');
}
