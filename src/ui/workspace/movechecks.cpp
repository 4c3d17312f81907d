/*
 * Works out where a selection of students may go and stops moves that break the rules. The menu of
 * targets and the checks both rest on CommonCandidateBans, so they agree about the classes on
 * offer. StartManualMove runs the checks itself before opening the dialog, so its callers need not
 * do so.
 */
#include "ui/workspace/movechecks.h"

#include "foundation/gx.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/student.h"
#include "ui/dialogs/classmove.h"

#include <algorithm>

TOpen调班DialogFor Open调班DialogFor = &Exec调班DialogFor;

QList<TBan *> CandidateBansOf(const TStudent *student) {
  // A group that exists is taken as it is: if it is empty, the student has no candidates and does
  // not fall back to all classes.
  if (student->KwingShortList)
    return student->KwingShortList->Items();
  const TBanGroup *all = student->Inst()->Bans();
  return all ? all->Items() : QList<TBan *>();
}

QList<TBan *> CommonCandidateBans(const QList<TStudent *> &students) {
  QList<QList<TBan *>> groups;
  for (const TStudent *s : students)
    groups.append(CandidateBansOf(s));
  // Candidates {1, 2, 3} and {2, 3, 4} leave {2, 3}. The sort below then fixes the order, whatever
  // the intersection returns.
  QList<TBan *> common = TGX::IntersectAll<TBan *>(groups);
  std::sort(common.begin(), common.end(),
            [](const TBan *a, const TBan *b) { return a->Index() < b->Index(); });
  return common;
}

QString MoveSelectionRefusal(const QList<TStudent *> &students, bool checkSameClass) {
  // An empty selection counts as passing, which is why StartManualMove tests for it separately.
  if (students.isEmpty())
    return QString();
  if (checkSameClass && !SameSettledBan(students))
    return QStringLiteral("所选学生当前班级不同，请重新选择!");
  // The class the students are in counts as one of the common classes, so a single one leaves
  // nowhere to go.
  if (CommonCandidateBans(students).size() <= 1)
    return kPresetMoveRefusedText;
  if (!TKun::CheckStuArray_若有捆绑则是否完整包含(students))
    return QStringLiteral("同班捆绑的学生必须一起选择!");
  return QString();
}

bool CheckMoveSelection(const QList<TStudent *> &students, bool checkSameClass) {
  const QString refusal = MoveSelectionRefusal(students, checkSameClass);
  if (refusal.isEmpty())
    return true;
  ShowMoveRefusal(refusal);
  return false;
}

void ShowMoveRefusal(const QString &refusal) {
  prompter().inform(refusal, QStringLiteral("错误"), PromptIcon::Error);
}

QList<TBan *> MoveTargetBans(const QList<TStudent *> &students, const QString &currentBanName) {
  QList<TBan *> targets;
  if (students.isEmpty())
    return targets;
  for (TBan *b : CommonCandidateBans(students))
    if (b->Name() != currentBanName)
      targets.append(b);
  return targets;
}

void StartManualMove(QWidget *owner, const QList<TStudent *> &students, TBan *target,
                     bool checkSameClass) {
  if (students.isEmpty() || !CheckMoveSelection(students, checkSameClass) || !Open调班DialogFor)
    return;
  QList<TStudent *> swapBack;
  // Without checkSameClass nothing has confirmed that the other students share the first one's
  // class.
  Open调班DialogFor(owner, students.first()->SettledBan, target, swapBack, students);
}
