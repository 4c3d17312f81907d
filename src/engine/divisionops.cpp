/*
 * Divides the current task's students into classes, and takes such a division back or rebuilds it
 * from JSON. ExecuteStudentDivision shuffles presets for a trial, draws linked head teachers, then
 * calls RunDivision, which copies classes, candidate groups and bundles into a TDivisionState,
 * places and improves there, and writes the result back. Candidate groups come first, then segment
 * objects, then the evaluation object. Both levels undo their own changes on an exception and
 * rethrow it. The functions share the task returned by CurrentInst, whose 生Execinfo holds the
 * executed flag and trial count.
 */
#include "engine/divisionops.h"

#include "engine/bzrdraw.h"
#include "engine/divisionstate.h"
#include "engine/evo.h"
#include "engine/execconfirm.h"
#include "engine/placement.h"
#include "engine/rotors.h"
#include "engine/taskplacement.h"
#include "foundation/gx.h"
#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "foundation/prompter.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/student.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <memory>

namespace {

// Each thread has its own copy, so the figures must be read on the thread that ran the division. A
// run that fails before the improvement ends leaves the earlier figures standing.
thread_local TDivisionRunFigures t_lastFigures;

// Raises instead of returning null, so callers use the reference without a check.
TInst &currentInst() {
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(QStringLiteral("DivisionOperations: 没有当前任务"));
  return *inst;
}

// The task's bundles, each with its members in member order.
QList<QList<TStudent *>> bundlesOf(const TInst &inst) {
  QList<QList<TStudent *>> bundles;
  if (inst.Kuns)
    for (const TKun *kun : inst.Kuns->ToList())
      bundles.append(kun->Members.Items());
  return bundles;
}

// Every facade item of every subject that is enabled and balanced by simulated values.
template <class Fn> void forEach拟值FacadeItem(TInst &inst, Fn fn) {
  const int subjects = inst.Mubjects ? inst.Mubjects->Count() : 0;
  for (int i = 0; i < subjects; ++i) {
    TMubjectMexpr *mx = inst.Mubjects->Item(i)->Mexpr.get();
    if (!mx)
      continue;
    for (int f = 0; f < mx->FacadeCount(); ++f) {
      const PMexpInfo item = mx->FacadeItem(f);
      if (item->Enabled && item->PVStyle == TPVStyle::pvs拟值)
        fn(*mx, item);
    }
  }
}

void clearCandidateGroups(TInst &inst) {
  for (TStudent *s : inst.Students())
    s->KwingShortListClear();
}

// The students outside bundles and the first members of bundles whose candidate group
// holds no class.
QList<TStudent *> studentsWithoutClass(const TInst &inst, const QList<QList<TStudent *>> &bundles) {
  // Only members from index 1 on are followers; the first member answers for its bundle, so a
  // bundle is reported at most once.
  QSet<const TStudent *> followers;
  for (const auto &members : bundles)
    for (int k = 1; k < members.size(); ++k)
      followers.insert(members[k]);
  QList<TStudent *> none;
  for (TStudent *s : inst.Students())
    if (!followers.contains(s) && (!s->KwingShortList || s->KwingShortList->Count() == 0))
      none.append(s);
  return none;
}

void refuseStudentsWithoutClass(const QList<TStudent *> &none) {
  if (!none.isEmpty())
    kwRaise(QStringLiteral("以下学生的预设排除了所有班级，无法分班：") +
            StudentsToSN1XingmingText(none));
}

// Takes every student out of its class (task side only).
void unplaceAll(TInst &inst) {
  // The link is held on both sides, so the student leaves the class's list before its own pointer
  // is cleared.
  for (TStudent *s : inst.Students()) {
    if (s->SettledBan)
      s->SettledBan->SettledStudents.removeAll(s);
    s->SettledBan = nullptr;
  }
}

// The head teachers placed by the draw of linked teachers: every head teacher with student
// presets, when the task has head teachers, their draw has not run and students are
// preset to them.
void unsettleLinkedTeachers(TInst &inst) {
  if (PlacesLinkedTeachersFirst(inst))
    for (TBzr *b : inst.Bzrs().GetArray_生预涉Haved())
      b->udSettle();
}

// What a failed run or restore made: placements, evaluation, simulated-value segment objects
// (when made), candidate groups.
void undoDivision(TInst &inst, bool objectsMade) {
  // Also serves a half-finished run: students not yet placed are passed over, and segment objects
  // are touched only once their making has begun.
  unplaceAll(inst);
  inst.FreeNiObjEV();
  if (objectsMade)
    UdObjsOf拟值FacadeItems();
  clearCandidateGroups(inst);
}

void restoreRealPresets(TInst &inst) {
  for (TStudent *s : inst.Students())
    s->预涉ClearAndthenRestore();
}

} // namespace

TDivisionRunFigures LastDivisionRunFigures() {
  return t_lastFigures;
}

void DoObjsOf拟值FacadeItems() {
  forEach拟值FacadeItem(currentInst(),
                        [](TMubjectMexpr &mx, PMexpInfo item) { mx.doObjOfFacadeItem(item); });
}

void UdObjsOf拟值FacadeItems() {
  forEach拟值FacadeItem(currentInst(), [](TMubjectMexpr &mx, PMexpInfo item) {
    // Making the objects may have stopped halfway, or never started, so items without one are
    // skipped.
    if (item->HasObj())
      mx.udObjOfFacadeItem(item);
  });
}

void ScramblePresets() {
  TInst &inst = currentInst();
  // Current presets are cleared first; the new ones come from the backup texts, so repeated trials
  // reshuffle the same texts instead of shuffling a shuffle.
  for (TStudent *s : inst.Students())
    s->预涉Clear(true);
  // A copy of the list is shuffled while the task's order stays. With students A, B, C backed up
  // as x, empty, y and the shuffle C, A, B, student A gets y, B gets x and C stays without
  // presets.
  QList<TStudent *> shuffled = inst.Students();
  TGX::Shuffle(shuffled);
  for (int i = 0; i < inst.Students().size(); ++i)
    if (!shuffled[i]->预涉TextBak.isEmpty())
      inst.Students()[i]->预涉Get(shuffled[i]->预涉TextBak, true);
}

void ScramblePresetsKeepingBundles() {
  TInst &inst = currentInst();
  for (TStudent *s : inst.Students())
    s->预涉Clear(true);
  const QList<QList<TStudent *>> bundles = bundlesOf(inst);
  QHash<const TStudent *, TStudent *> firstOf; // follower -> first member of its bundle
  for (const auto &members : bundles)
    for (int k = 1; k < members.size(); ++k)
      firstOf.insert(members[k], members[0]);
  // Texts move only between leaders, meaning first members and students outside bundles. With
  // bundle A, B and single student C, a swap gives C's text to both A and B, and A's text to C;
  // B's own backup text is not used.
  QList<TStudent *> leaders;
  for (TStudent *s : inst.Students())
    if (!firstOf.contains(s))
      leaders.append(s);
  QList<TStudent *> shuffled = leaders;
  TGX::Shuffle(shuffled);
  QHash<const TStudent *, QString> textOf;
  for (int i = 0; i < leaders.size(); ++i)
    textOf.insert(leaders[i], shuffled[i]->预涉TextBak);
  for (TStudent *s : inst.Students()) {
    // A follower looks up its first member's text; a leader is absent from firstOf and falls back
    // to itself.
    const QString text = textOf.value(firstOf.value(s, s));
    if (!text.isEmpty())
      s->预涉Get(text, true);
  }
}

void RunDivision(bool ShowProgress) {
  TInst &inst = currentInst();
  std::unique_ptr<ProgressScope> scope;
  // Held by pointer because it is optional; it ends when the function is left, by return or by
  // exception.
  if (ShowProgress)
    scope = std::make_unique<ProgressScope>(progressSink(),
                                            QStringLiteral("正在自动分班,请稍候..."), 0);
  ProgressSink *progress = ShowProgress ? &progressSink() : nullptr;
  const QList<QList<TStudent *>> bundles = bundlesOf(inst);
  bool objectsMade = false;
  try {
    for (TStudent *s : inst.Students())
      s->KwingShortListGet();
    refuseStudentsWithoutClass(studentsWithoutClass(inst, bundles));
    // Set before the call, not after, so that objects made before a failure inside it are also
    // removed.
    objectsMade = true;
    DoObjsOf拟值FacadeItems();
    TEVO *evo = CreateObjEV(inst);
    // Checked before any placement, since the engine state below is built on this evaluation's
    // core.
    const QStringList bad = evo->BadNormalisers();
    if (!bad.isEmpty())
      kwRaise(QStringLiteral("均衡评价的标准化常数无效（须为大于0的有限数）：") +
              bad.join(QStringLiteral("、")));

    // The division as the engine sees it.
    const TBanGroup &bans = *inst.Bans();
    // Engine class numbers are positions in bans; the write-back relies on this when it turns
    // classOf back into a class.
    QList<TDivisionState::ClassInfo> classes;
    for (int c = 0; c < bans.Count(); ++c)
      classes.append(TDivisionState::ClassInfo{bans.Item(c)->指定班额()});
    TDivisionState state(evo->Core(), classes);
    // Keyed by the group object, not its content: students pointing to the same TBanGroup share
    // one engine group. Three students with two distinct pointers lead to two addGroup calls.
    QHash<const TBanGroup *, int> groups;
    for (TStudent *s : inst.Students()) {
      const TBanGroup *g = s->KwingShortList;
      auto it = groups.find(g);
      if (it == groups.end()) {
        QList<int> members;
        for (TBan *b : g->Items())
          members.append(b->Index());
        it = groups.insert(g, state.addGroup(members, g->均额班总额Ideal, g->定额班总额));
      }
      state.setStudentGroup(s->Index(), it.value());
    }
    for (const auto &members : bundles) {
      QList<int> positions;
      for (const TStudent *s : members)
        positions.append(s->Index());
      state.addBundle(positions);
    }

    QElapsedTimer timer;
    timer.start();
    PlaceInitially(state, progress);
    // restart returns the placement time and starts again from zero, so elapsed below measures the
    // improvement alone.
    const qint64 placeMs = timer.restart();
    const TImproveStats stats = ImproveByRotors(state, progress);
    t_lastFigures = TDivisionRunFigures{stats.passes,  stats.tries, stats.accepted, stats.ceilinged,
                                        stats.workers, placeMs,     timer.elapsed()};

    // The result into the task.
    for (TStudent *s : inst.Students()) {
      // A negative number means no class; the student then keeps a null SettledBan and joins no
      // list.
      const int c = state.classOf(s->Index());
      TBan *b = c >= 0 ? bans.Item(c) : nullptr;
      s->SettledBan = b;
      if (b)
        b->SettledStudents.append(s);
    }
    // Counted only after the result is written, so a run that failed in the engine uses up no
    // trial.
    if (inst.生Execinfo.LimitLock())
      ++inst.生Execinfo.ll已抽次数;
    inst.生Execinfo.Executed = true;
    // Students were appended in task order, so each class list still has to be sorted.
    for (int c = 0; c < bans.Count(); ++c)
      bans.Item(c)->SortListOfTheStudentsBySN();
  } catch (...) {
    undoDivision(inst, objectsMade);
    throw;
  }
}

void ExecuteStudentDivision(bool ShowProgress) {
  TInst &inst = currentInst();
  TExecinfo &ei = inst.生Execinfo;
  // With 3 trials allowed, counts 0, 1 and 2 shuffle the presets and count 3 runs with them as
  // they stand. BeginStudentTrialRun tests the same condition, and the two must stay in step.
  const bool trial = ei.试抽involved() && ei.试抽真假 == -1 && ei.ll已抽次数 < ei.ll可试抽次数();

  // Checks that can fail come before the presets are shuffled: shuffling only moves the
  // same texts around, so every class-only preset must leave a class now. (Presets naming
  // head teachers depend on the teachers' draw; the run itself checks them and a failure
  // gives the presets back.)
  if (trial) {
    for (TStudent *s : inst.Students())
      s->KwingShortListGet();
    QList<TStudent *> none;
    for (TStudent *s : inst.Students())
      if (!s->预涉Bzrs.Haved() && s->KwingShortList->Count() == 0)
        none.append(s);
    // The groups were built only for this check; they go before the refusal can raise, and
    // RunDivision builds them anew from the shuffled presets.
    clearCandidateGroups(inst);
    refuseStudentsWithoutClass(none);
  }

  // What a failed run gives back: the presets as they were, a backup made by this run,
  // head teachers placed by it.
  TStudentPresetsBefore presetsBefore;
  // Only teachers without a class now are noted, so a failure does not unsettle those placed
  // earlier.
  QList<TBzr *> unsettledBefore;
  for (TBzr *b : inst.Bzrs().GetArray_生预涉Haved())
    if (!b->SettledBan)
      unsettledBefore.append(b);
  try {
    // The shuffle precedes the teachers' draw, and both precede RunDivision, because candidate
    // groups depend on the presets and on the teachers' classes.
    presetsBefore = BeginStudentTrialRun();
    if (PlacesLinkedTeachersFirst(inst) && !DrawLinkedTeachersFirst()) {
      // Without their classes the students' head-teacher presets would be ignored.
      QStringList names;
      for (const TBzr *b : inst.Bzrs().GetArray_生预涉Haved())
        names.append(b->Name());
      kwRaise(QStringLiteral("以下班主任与学生有预设关联，但找不到满足预设条件的班级安排，"
                             "本次分班未进行：") +
              names.join(QStringLiteral("、")) +
              QStringLiteral("。请检查班主任与学生的预设是否相互矛盾。"));
    }
    RunDivision(ShowProgress);
  } catch (...) {
    // RunDivision has already undone its own placements when it raises; what remains are the
    // teachers and the presets.
    for (TBzr *b : unsettledBefore)
      if (b->SettledBan)
        b->udSettle();
    UndoStudentTrialRun(presetsBefore);
    throw;
  }
}

TStudentPresetsBefore BeginStudentTrialRun() {
  TInst &inst = currentInst();
  const TExecinfo &ei = inst.生Execinfo;
  TStudentPresetsBefore before;
  if (!(ei.试抽involved() && ei.试抽真假 == -1 && ei.ll已抽次数 < ei.ll可试抽次数()))
    return before;
  // These are the presets in force, which from the second trial on may be an earlier shuffle, not
  // the real ones in the backup.
  for (TStudent *s : inst.Students())
    before.texts.append(s->GetTextOf预涉());
  if (ei.ll已抽次数 == 0) {
    bool haveBackup = false;
    for (TStudent *s : inst.Students())
      haveBackup = haveBackup || !s->预涉TextBak.isEmpty();
    // A backup is made only when none exists (a backup left by an earlier sequence
    // holds the real presets).
    if (!haveBackup) {
      for (TStudent *s : inst.Students())
        s->预涉Backup();
      before.backupMade = true;
    }
  }
  if (bundlesOf(inst).isEmpty())
    ScramblePresets();
  else
    ScramblePresetsKeepingBundles();
  return before;
}

void UndoStudentTrialRun(const TStudentPresetsBefore &before) {
  // Empty texts mean that no trial began, so the presets were not touched.
  if (before.texts.isEmpty())
    return;
  TInst &inst = currentInst();
  for (int i = 0; i < inst.Students().size(); ++i) {
    TStudent *s = inst.Students()[i];
    s->预涉Clear(true);
    if (!before.texts[i].isEmpty())
      s->预涉Get(before.texts[i], true);
    // A backup made by the failed run is dropped, so the next first trial finds none and makes its
    // own.
    if (before.backupMade)
      s->预涉TextBak.clear();
  }
}

void ClearStudentDivision() {
  TInst &inst = currentInst();
  // The trial count and head teachers are left alone here; the callers below deal with them.
  inst.生Execinfo.Executed = false;
  inst.FreeNiObjEV();
  UdObjsOf拟值FacadeItems();
  unplaceAll(inst);
  clearCandidateGroups(inst);
}

void ClearStudentDivisionResult() {
  TInst &inst = currentInst();
  ClearStudentDivision();
  unsettleLinkedTeachers(inst);
  // Equality means the last trial is being cleared: with 3 allowed and 3 drawn, the real presets
  // return for the run that follows.
  const TExecinfo &ei = inst.生Execinfo;
  if (ei.试抽involved() && ei.试抽真假 == -1 && ei.ll可试抽次数() == ei.ll已抽次数)
    restoreRealPresets(inst);
}

void ResetStudentDivision() {
  TInst &inst = currentInst();
  // Read before clearing and resetting change the record it is taken from.
  const bool shuffled = inst.生Execinfo.Check试抽虚假状态中();
  if (inst.生Execinfo.Executed) {
    ClearStudentDivision();
    unsettleLinkedTeachers(inst);
  }
  if (shuffled)
    restoreRealPresets(inst);
  // With llTimes at -1 the count is left as it is.
  if (inst.生Execinfo.llTimes != -1)
    inst.生Execinfo.ll已抽次数 = 0;
}

bool CheckStudentDivisionUnderWay(bool ShowMessage) {
  const bool underWay = currentInst().生Execinfo.Check中途();
  if (underWay && ShowMessage)
    prompter().inform(QStringLiteral("学生分班正在进行中，当前不能进行其它相关操作"));
  return underWay;
}

bool CheckTeacherDrawUnderWay(bool ShowMessage) {
  TInst &inst = currentInst();
  // The draw's state is asked only when the task has head teachers.
  const bool underWay = inst.BzrsHaved() && inst.师Execinfo.Check中途();
  if (underWay && ShowMessage)
    prompter().inform(QStringLiteral("教师抽班正在进行中，当前不能进行其它相关操作"));
  return underWay;
}

bool ConfirmStudentDivision() {
  if (CheckTeacherDrawUnderWay(true))
    return false;
  return ConfirmExecRun(currentInst().生Execinfo, StudentDivisionTexts());
}

bool ConfirmClearStudentDivision() {
  const TExecinfo &ei = currentInst().生Execinfo;
  // Unlike running and resetting, clearing is held up by a teacher draw only when there is an
  // executed division to clear.
  if (ei.Executed && CheckTeacherDrawUnderWay(true))
    return false;
  return ConfirmExecClear(ei, StudentDivisionTexts());
}

bool ConfirmResetStudentDivision() {
  if (CheckTeacherDrawUnderWay(true))
    return false;
  return ConfirmExecReset(currentInst().生Execinfo, StudentDivisionTexts());
}

void RestoreDivisionFromJson(const QJsonObject &jo) {
  TInst &inst = currentInst();
  bool objectsMade = false;
  try {
    for (TStudent *s : inst.Students())
      s->KwingShortListGet();
    objectsMade = true;
    DoObjsOf拟值FacadeItems();
    TEVO *evo = CreateObjEV(inst);
    const QJsonArray students = jo.value(QStringLiteral("Students")).toArray();
    for (int i = 0; i < students.size(); ++i) {
      // Entries match students by position, not by name. Fewer entries leave the later students
      // unplaced; a third entry for two students raises after two placements, which the handler
      // takes back.
      const QString name = students[i].toObject().value(QStringLiteral("SettledBan")).toString();
      if (i >= inst.Students().size())
        kwRaise(QStringLiteral("RestoreDivisionFromJson"));
      TStudent *s = inst.Students()[i];
      PutStudents({s}, inst.Bans()->GetBanByName(name), false);
    }
    // Evaluated once, after the last placement.
    evo->CalcEvaluation();
  } catch (...) {
    undoDivision(inst, objectsMade);
    throw;
  }
}
