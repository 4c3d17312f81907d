/*
 * Gives head teachers their classes by a draw that honours the presets. Presets become candidate
 * lists and check items, DrawBallsIntoBaskets searches with teachers as balls and classes as
 * baskets, and teachers are settled once a solution is found. A draw covers all teachers, those
 * still without a class, or first the ones linked to students, with the rest left for later. A
 * trial start sets the presets aside, and they come back on failure, clear or reset. The work is
 * done on the current TInst, whose 师Execinfo holds the teachers' run state.
 */
#include "engine/bzrdraw.h"

#include "engine/divisionops.h"
#include "engine/execconfirm.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcTeacherDraw, "kw.engine.teacherdraw")

namespace {

TInst &currentInst() {
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(QStringLiteral("CurrentInst"));
  return *inst;
}

template <class T> QList<int> positionsOf(const QList<T *> &items) {
  QList<int> result;
  for (const T *item : items)
    result.append(item->Index());
  return result;
}

// One list per head teacher, in the order of Bzrs(), so that entry i of a whole solution belongs
// to Bzrs()[i].
QList<QList<int>> allCandidates(const TInst &inst) {
  QList<QList<int>> candidates;
  for (const TBzr *bzr : inst.Bzrs().Items())
    candidates.append(AllowedBanPositions(bzr));
  return candidates;
}

void informNoDraw(const DrawSearchStats &stats) {
  prompter().inform(
      stats.budgetExhausted
          ? QStringLiteral(
                "在限定的搜索步数内未能找到满足预设条件的班主任抽班方案，本次抽班未进行。"
                "请检查并简化班主任与学生的预设后重试。")
          : QStringLiteral("不存在满足预设条件的班主任抽班方案，本次抽班未进行。"
                           "请检查班主任与学生的预设是否相互矛盾。"),
      QStringLiteral("提示"), PromptIcon::Warning);
}

// Runs count only under LimitLock, while Executed is set either way. Called after the teachers are
// settled, so a failed draw uses up no run.
void countTeacherRun(TInst &inst) {
  if (inst.师Execinfo.LimitLock())
    ++inst.师Execinfo.ll已抽次数;
  inst.师Execinfo.Executed = true;
}

bool trialStateCleared(const TExecinfo &ei) {
  return ei.试抽involved() && ei.试抽真假 == -1 && ei.ll可试抽次数() == ei.ll已抽次数;
}

// Has to be asked before the draw, since a successful one can raise ll已抽次数 and turn the answer
// false.
bool trialStarting(const TExecinfo &ei) {
  return ei.试抽involved() && ei.试抽真假 == -1 && ei.ll已抽次数 == 0;
}

// Every head teacher takes its preset text back and, where it kept one, its class.
void restoreTeacherTrialState(TInst &inst) {
  for (TBzr *bzr : inst.Bzrs().Items())
    bzr->预涉Restore();
  for (TBzr *bzr : inst.Bzrs().Items())
    bzr->SettledBanRestore();
}

// The head teachers unsettled after a head-teacher result: all of them, but the linked
// ones keep the classes of their students while the students are divided.
void unsettleTeacherResult(TInst &inst) {
  if (inst.生Execinfo.Executed && inst.Check任务存在生师关联())
    UnsettleUnlinkedTeachers();
  else
    UnsettleAllTeachers();
}

} // namespace

// Sign 1 names the classes a teacher must choose from, sign -1 those it must not have. Of classes
// 0 to 3, a preset naming class 1 gives {1} under sign 1 and {0, 2, 3} under sign -1; without a
// preset all four remain.
QList<int> AllowedBanPositions(const TBzr *bzr) {
  const TBanGroup *bans = bzr->Inst()->Bans();
  if (bzr->预涉Bans.IsNone())
    return positionsOf(bans->Items());
  if (bzr->预涉Bans.fzUniform() == 1)
    return positionsOf(bzr->预涉Bans.fzArray_Items(1));
  QList<int> result;
  for (TBan *ban : bans->Items())
    if (!bzr->预涉Bans.Contains(ban))
      result.append(ban->Index());
  return result;
}

// Finds students whose class and head-teacher presets a draw could bring into conflict. An item
// with dr 1 describes its teachers taking all of its classes, one with dr -1 all of its teachers
// landing within its classes; a draw that matches is not admissible. Two positive presets add no
// item, as a class the student names admits it by itself.
QList<T再排除CheckItem> BuildTeacherCheckItems(const TInst &inst) {
  QList<T再排除CheckItem> items;
  const int classes = inst.Bans() ? inst.Bans()->Count() : 0;
  for (const TStudent *s : inst.Students()) {
    if (s->预涉Bans.IsNone() || s->预涉Bzrs.IsNone() || s->预涉Bans.Mixed() || s->预涉Bzrs.Mixed())
      continue;
    const int banSign = s->预涉Bans.fzUniform();
    const int bzrSign = s->预涉Bzrs.fzUniform();
    const QList<int> bans = positionsOf(s->预涉Bans.fzArray_Items(banSign));
    const QList<int> bzrs = positionsOf(s->预涉Bzrs.fzArray_Items(bzrSign));
    if (banSign == 1 && bzrSign == -1) {
      // A teacher takes one class, so fewer teachers than classes cannot block them all. A student
      // bound to classes 0 and 1 that must avoid teacher 2 needs no item; if it must avoid 2 and
      // 3, those two must not take 0 and 1 between them.
      if (bzrs.size() >= bans.size())
        items.append(T再排除CheckItem::Create(bzrs, bans, 1));
    } else if (banSign == -1 && bzrSign == 1) {
      if (bans.size() >= bzrs.size())
        items.append(T再排除CheckItem::Create(bzrs, bans, -1));
    } else if (banSign == -1 && bzrSign == -1) {
      // Like the first case, with the allowed classes found as the complement: 5 classes less 3
      // barred leave 2, which two or more avoided teachers could fill.
      if (bzrs.size() >= classes - bans.size()) {
        QList<int> outside;
        for (int c = 0; c < classes; ++c)
          if (!bans.contains(c))
            outside.append(c);
        items.append(T再排除CheckItem::Create(bzrs, outside, 1));
      }
    }
  }
  return items;
}

namespace {

// The check items that keep the remaining head teachers (players, in the draw's numbering)
// out of the settled students' way, for every student in a class still without head
// teacher: a student that must not be with a player forbids the player its class; a
// student that must be with one of some head teachers needs its class to go to one of
// those among the players (unless its class presets admit the class by themselves).
QList<T再排除CheckItem> settledStudentCheckItems(const TInst &inst, const QList<TBzr *> &players,
                                                 const QList<TBan *> &freeBans) {
  // Ball and basket numbers here are places in players and freeBans, not Index() values, so the
  // items fit a draw over these same lists alone.
  QList<T再排除CheckItem> items;
  auto addOnce = [&items](const T再排除CheckItem &item) {
    for (const T再排除CheckItem &have : items)
      if (have.dr == item.dr && have.concernedballs == item.concernedballs &&
          have.concernedbaskets == item.concernedbaskets)
        return;
    items.append(item);
  };
  for (const TStudent *s : inst.Students()) {
    const int basket = s->SettledBan ? int(freeBans.indexOf(s->SettledBan)) : -1;
    if (basket < 0 || s->预涉Bzrs.IsNone())
      continue;
    for (TBzr *bzr : s->预涉Bzrs.fzArray_Items(-1)) {
      const int ball = int(players.indexOf(bzr));
      if (ball >= 0)
        addOnce(T再排除CheckItem::Create({ball}, {basket}, -1));
    }
    const QList<TBzr *> &with = s->预涉Bzrs.fzArray_Items(1);
    if (with.isEmpty())
      continue;
    const bool classAdmits = !s->预涉Bans.IsNone() && !s->预涉Bans.Mixed() &&
                             s->预涉Bans.fzUniform() == 1 && s->预涉Bans.Contains(s->SettledBan);
    if (classAdmits)
      continue;
    // With free classes 0 to 2, the student settled in 1 and its wanted teachers 0 and 2 among the
    // players, the item bars these two from both landing in 0 and 2, so one of them has to take 1.
    QList<int> balls;
    for (TBzr *bzr : with)
      if (players.contains(bzr))
        balls.append(int(players.indexOf(bzr)));
    // Fires when none of them takes the class (with none among the players: always).
    QList<int> elsewhere;
    for (int b = 0; b < freeBans.size(); ++b)
      if (b != basket)
        elsewhere.append(b);
    addOnce(T再排除CheckItem::Create(balls, elsewhere, -1));
  }
  return items;
}

} // namespace

TBatchBudgets &LinkedTeachersBatchBudgets() {
  static TBatchBudgets budgets;
  return budgets;
}

bool IsJointDrawMode() {
  const TInst &inst = currentInst();
  return inst.BzrsHaved() && inst.生师ExecTogether;
}

bool DrawAllTeachers() {
  TInst &inst = currentInst();
  const int n = inst.Bans()->Count();
  QList<int> solution;
  DrawSearchStats stats;
  if (!DrawBallsIntoBaskets(n, allCandidates(inst), BuildTeacherCheckItems(inst), solution,
                            &stats)) {
    informNoDraw(stats);
    return false;
  }
  // Up to here the earlier result is untouched, so a failed search keeps it. All teachers let go
  // first, so that no class is still held when its new teacher comes; then a solution {2, 0, 1}
  // gives teacher 0 class 2.
  for (TBzr *bzr : inst.Bzrs().Items())
    bzr->udSettle();
  for (int i = 0; i < n; ++i)
    inst.Bzrs()[i]->doSettle(inst.Bans()->Item(solution[i]));
  countTeacherRun(inst);
  return true;
}

bool DrawRemainingTeachers() {
  TInst &inst = currentInst();
  QList<TBzr *> players;
  for (TBzr *bzr : inst.Bzrs().Items())
    if (!bzr->SettledBan)
      players.append(bzr);
  QList<TBan *> freeBans;
  for (TBan *ban : inst.Bans()->Items())
    if (!ban->SettledBzr)
      freeBans.append(ban);
  if (players.size() != freeBans.size())
    kwRaise(QStringLiteral("DrawRemainingTeachers"));
  QList<QList<int>> candidates;
  for (const TBzr *bzr : players) {
    QList<int> list;
    // Turns class positions into places in freeBans and drops classes already taken: allowed {0,
    // 2, 3} with classes 2 and 5 free becomes {0}.
    for (int c : AllowedBanPositions(bzr)) {
      const int k = freeBans.indexOf(inst.Bans()->Item(c));
      if (k >= 0)
        list.append(k);
    }
    candidates.append(list);
  }
  QList<int> solution;
  DrawSearchStats stats;
  if (!DrawBallsIntoBaskets(int(players.size()), candidates,
                            settledStudentCheckItems(inst, players, freeBans), solution, &stats)) {
    informNoDraw(stats);
    return false;
  }
  for (int i = 0; i < players.size(); ++i)
    players[i]->doSettle(freeBans[solution[i]]);
  countTeacherRun(inst);
  return true;
}

namespace {

// What the batch choice of the linked head teachers is weighed on.
struct TLinkedChoice {
  int n = 0;
  QList<int> batch;
  QList<QList<int>> candidates;
  std::uint64_t choiceBudget = 0, countWorkBudget = 0;
  bool operator==(const TLinkedChoice &) const = default;
};

// Equal snapshots mean an earlier weighing still holds; changed presets or budgets make them
// differ. The students' check items stay out of it, because they are built at the run and applied
// when PickBatch1Solution picks.
TLinkedChoice linkedChoiceOf(const TInst &inst) {
  TLinkedChoice c;
  c.n = inst.Bzrs().Count();
  c.batch = positionsOf(inst.Bzrs().GetArray_生预涉Haved());
  c.candidates = allCandidates(inst);
  c.choiceBudget = LinkedTeachersBatchBudgets().choices;
  c.countWorkBudget = LinkedTeachersBatchBudgets().countWork;
  return c;
}

TBatchWeighing weigh(const TLinkedChoice &c) {
  return WeighBatchChoices(c.n, c.batch, c.candidates, c.choiceBudget, c.countWorkBudget);
}

// A weighing made before a run (on the window thread), taken by the run's
// DrawLinkedTeachersFirst (on the window thread or the live screen's worker, started
// after it) when it weighs the same choice.
struct TKeptWeighing {
  QMutex mutex;
  std::optional<std::pair<TLinkedChoice, TBatchWeighing>> kept;
};
TKeptWeighing &keptWeighing() {
  static TKeptWeighing k;
  return k;
}

QString choiceTooLargeReason(const DrawSearchStats &stats) {
  return stats.reason +
         (stats.nodes ? QStringLiteral("；共 %1 种选择").arg(stats.nodes) : QString());
}

} // namespace

bool PlacesLinkedTeachersFirst(const TInst &inst) {
  return inst.BzrsHaved() && !inst.师Execinfo.Executed && inst.Check任务存在生师关联();
}

// True means that a message was shown. An inexact weighing is stored as well, so the run need not
// repeat the work to learn the same.
bool NoticeLinkedTeachersChoice() {
  TInst *inst = CurrentInst();
  if (!inst || !PlacesLinkedTeachersFirst(*inst))
    return false; // the division places no linked head teacher first
  TLinkedChoice choice = linkedChoiceOf(*inst);
  if (choice.batch.size() >= choice.n)
    return false; // every head teacher linked: a whole draw, no choice to weigh
  TBatchWeighing weighing = weigh(choice);
  // Copied out now, because choice and weighing are moved into the store below. The inner block
  // frees the lock before the message opens, so an unanswered message holds up no other thread.
  const bool exact = weighing.weighed;
  const DrawSearchStats stats = weighing.stats;
  const qsizetype linked = choice.batch.size();
  const int classes = choice.n;
  {
    TKeptWeighing &k = keptWeighing();
    const QMutexLocker lock(&k.mutex);
    k.kept.emplace(std::move(choice), std::move(weighing));
  }
  if (exact)
    return false;
  prompter().inform(
      QStringLiteral("与学生有预设关联的班主任（%1 位，共 %2 个班级）可选的班级组合过多，"
                     "无法在限定的计算量内逐一精确比较（%3）。\n\n"
                     "本次分班将为这些班主任随机抽取一种满足预设条件的班级安排，"
                     "它不一定是为其余班主任留下最多抽班可能的最佳安排。")
          .arg(linked)
          .arg(classes)
          .arg(choiceTooLargeReason(stats)),
      QStringLiteral("提示"), PromptIcon::Warning);
  return true;
}

// Settles the linked teachers alone and leaves 师Execinfo as it is, so the rest still count as not
// drawn. An empty batch succeeds without a draw, and a false result comes without a message to the
// user.
bool DrawLinkedTeachersFirst() {
  TInst &inst = currentInst();
  const TLinkedChoice choice = linkedChoiceOf(inst);
  const QList<int> &batch = choice.batch;
  if (batch.isEmpty())
    return true;
  const int n = choice.n;
  const QList<QList<int>> &candidates = choice.candidates;
  const QList<T再排除CheckItem> items = BuildTeacherCheckItems(inst);
  QList<int> solution;
  bool whole = batch.size() == n; // solution is a complete assignment, not the batch's own
  if (!whole) {
    std::optional<TBatchWeighing> weighing;
    {
      // The slot is emptied whether or not it matches, so a weighing serves one run at most and an
      // outdated one does not linger.
      TKeptWeighing &k = keptWeighing();
      const QMutexLocker lock(&k.mutex);
      if (k.kept && k.kept->first == choice)
        weighing = std::move(k.kept->second);
      k.kept.reset();
    }
    if (!weighing)
      weighing = weigh(choice);
    if (!PickBatch1Solution(*weighing, items, solution)) {
      if (!weighing->stats.budgetExhausted)
        return false;
      // The choices could not be weighed exactly: the batch takes its classes from one
      // random admissible draw of every head teacher, which leaves the others at least one
      // complete assignment.
      qCWarning(lcTeacherDraw).noquote()
          << QStringLiteral("与学生关联的班主任（%1 位，共 %2 个班级）的班级选择未能精确计算"
                            "（%3），改为一次完整抽班确定其班级")
                 .arg(batch.size())
                 .arg(n)
                 .arg(choiceTooLargeReason(weighing->stats));
      whole = true;
    }
  }
  if (whole && !DrawBallsIntoBaskets(n, candidates, items, solution))
    return false;
  for (int i = 0; i < batch.size(); ++i) {
    // A whole solution is indexed by teacher, a batch one by place in the batch: for batch {1, 4},
    // teacher 4 reads solution[4] or solution[1].
    const int player = batch[i];
    const int basket = whole ? solution[player] : solution[i];
    inst.Bzrs()[player]->doSettle(inst.Bans()->Item(basket));
  }
  return true;
}

bool ExecuteTeacherDraw() {
  TInst &inst = currentInst();
  const bool linked = inst.生Execinfo.Executed && inst.Check任务存在生师关联();
  // Kept from before the draw, which can change the count it rests on. On a trial start the linked
  // teachers give up their classes too, after a backup, so that they are drawn with the others;
  // then the presets are put away.
  const bool trialStart = trialStarting(inst.师Execinfo);
  if (trialStart) {
    if (linked)
      for (TBzr *bzr : inst.Bzrs().GetArray_生预涉Haved())
        bzr->SettledBanBackupAndthenUdSettle();
    for (TBzr *bzr : inst.Bzrs().Items())
      bzr->预涉BackupAndthenClear();
  }
  const bool drawn = inst.生Execinfo.Executed && inst.Check任务存在生师关联()
                         ? DrawRemainingTeachers()
                         : DrawAllTeachers();
  // After a success the presets stay put away until ClearTeacherDrawResult or ResetTeacherDraw
  // brings them back.
  if (!drawn && trialStart)
    restoreTeacherTrialState(inst);
  return drawn;
}

bool ExecuteJointDraw(bool ShowProgress) {
  TInst &inst = currentInst();
  // DrawAllTeachers marks the run in 师Execinfo before the division starts, so this copy is needed
  // to take that back if RunDivision raises.
  const TExecinfo teacherBefore = inst.师Execinfo;
  const bool trialStart = trialStarting(inst.师Execinfo);
  if (trialStart)
    for (TBzr *bzr : inst.Bzrs().Items())
      bzr->预涉BackupAndthenClear();
  TStudentPresetsBefore students;
  const auto undo = [&] {
    UndoStudentTrialRun(students);
    if (trialStart)
      for (TBzr *bzr : inst.Bzrs().Items())
        bzr->预涉Restore();
  };
  try {
    students = BeginStudentTrialRun();
    // A failed draw has settled no one, so undoing the presets is enough here; the catch block
    // must also unsettle the teachers and put 师Execinfo back before it rethrows.
    if (!DrawAllTeachers()) {
      undo();
      return false;
    }
    RunDivision(ShowProgress);
  } catch (...) {
    for (TBzr *bzr : inst.Bzrs().Items())
      bzr->udSettle();
    inst.师Execinfo = teacherBefore;
    undo();
    throw;
  }
  return true;
}

bool ConfirmTeacherDraw() {
  if (CheckStudentDivisionUnderWay(true))
    return false;
  return ConfirmExecRun(currentInst().师Execinfo, TeacherDrawTexts());
}

bool ConfirmClearTeacherDraw() {
  if (CheckStudentDivisionUnderWay(true))
    return false;
  return ConfirmExecClear(currentInst().师Execinfo, TeacherDrawTexts());
}

bool ConfirmResetTeacherDraw() {
  if (CheckStudentDivisionUnderWay(true))
    return false;
  return ConfirmExecReset(currentInst().师Execinfo, TeacherDrawTexts());
}

void ClearTeacherDrawResult() {
  TInst &inst = currentInst();
  // Unsettling comes first: the restore may give teachers their kept classes back, and unsettling
  // afterwards could take them away again.
  unsettleTeacherResult(inst);
  if (trialStateCleared(inst.师Execinfo))
    restoreTeacherTrialState(inst);
}

void ResetTeacherDraw() {
  TInst &inst = currentInst();
  const bool shuffled = inst.师Execinfo.Check试抽虚假状态中();
  if (inst.师Execinfo.Executed)
    unsettleTeacherResult(inst);
  if (shuffled)
    restoreTeacherTrialState(inst);
  // Back to 0 so that trialStarting can hold again, which clearing alone does not bring about;
  // with llTimes at -1 the count is left alone.
  if (inst.师Execinfo.llTimes != -1)
    inst.师Execinfo.ll已抽次数 = 0;
}

bool ConfirmJointDraw() {
  return ConfirmExecRun(currentInst().生Execinfo, StudentDivisionTexts());
}

bool ConfirmClearJointDraw() {
  return ConfirmExecClear(currentInst().生Execinfo, StudentDivisionTexts());
}

bool ConfirmResetJointDraw() {
  return ConfirmExecReset(currentInst().生Execinfo, StudentDivisionTexts());
}

void ClearJointDrawResult() {
  TInst &inst = currentInst();
  ClearStudentDivision();
  UnsettleAllTeachers();
  // Students and teachers are tested apart, as each Execinfo has its own trial state. No class is
  // restored as in restoreTeacherTrialState, since a joint start backs up the teachers' presets
  // and not their classes.
  if (trialStateCleared(inst.生Execinfo))
    for (TStudent *s : inst.Students())
      s->预涉ClearAndthenRestore();
  if (trialStateCleared(inst.师Execinfo))
    for (TBzr *bzr : inst.Bzrs().Items())
      bzr->预涉Restore();
}

void ResetJointDraw() {
  TInst &inst = currentInst();
  // Both states are read before the clearing below changes what the two Execinfo hold.
  const bool studentsShuffled = inst.生Execinfo.Check试抽虚假状态中();
  const bool teachersShuffled = inst.师Execinfo.Check试抽虚假状态中();
  if (inst.生Execinfo.Executed)
    ClearStudentDivision();
  if (inst.师Execinfo.Executed)
    UnsettleAllTeachers();
  if (studentsShuffled)
    for (TStudent *s : inst.Students())
      s->预涉ClearAndthenRestore();
  if (teachersShuffled)
    for (TBzr *bzr : inst.Bzrs().Items())
      bzr->预涉Restore();
  for (TExecinfo *ei : {&inst.生Execinfo, &inst.师Execinfo})
    if (ei->llTimes != -1)
      ei->ll已抽次数 = 0;
}

void UnsettleAllTeachers() {
  TInst &inst = currentInst();
  for (TBzr *bzr : inst.Bzrs().Items())
    bzr->udSettle();
  inst.师Execinfo.Executed = false;
}

void UnsettleUnlinkedTeachers() {
  TInst &inst = currentInst();
  for (TBzr *bzr : inst.Bzrs().Items())
    if (bzr->预涉Students.IsNone())
      bzr->udSettle();
  // False even though linked teachers may still hold classes, so PlacesLinkedTeachersFirst and the
  // like see no finished teacher draw.
  inst.师Execinfo.Executed = false;
}

// Leaves Executed untouched, unlike the two functions above.
void UnsettleLinkedTeachers() {
  for (TBzr *bzr : currentInst().Bzrs().Items())
    if (bzr->预涉Students.Haved())
      bzr->udSettle();
}
