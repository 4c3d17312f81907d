// The task dialogs on the divided fixture school: the student picker, the class-move dialog
// (free, and one move with its suggestions), the bundle and scatter-group editors.

#include "shotwindows.h"
#include "uishot.h"

#include "model/ban.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/san.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "ui/dialogs/classmove.h"
#include "ui/dialogs/stugroups.h"
#include "ui/dialogs/stuselects.h"

#include <QCheckBox>

namespace {

// Frees the task when the window goes.
template <class W> W *owning(W *w, TInst *inst) {
  // Unlike a factory, this takes a window that is already built, so callers must create the task
  // first and pass both. Making the task current before removing it keeps the removal independent
  // of which task was current when the window closed.
  QObject::connect(w, &QObject::destroyed, [inst] {
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  });
  return w;
}

// Students of the class free to go anywhere, in class order.
QList<TStudent *> freeStudents(const TBan *ban, int count) {
  // Skips students for whom 预涉Haved() holds or who have a Kun. The result may be shorter than
  // count, or empty, when the class has too few such students. The pointers still belong to the
  // task, so the list must not outlive it.
  QList<TStudent *> out;
  for (TStudent *s : ban->SettledStudents)
    if (!s->预涉Haved() && !s->Kun && out.size() < count)
      out.append(s);
  return out;
}

UiShot pickerShot("student-picker", [] {
  TInst *inst = MakeFixtureTask(realTask());
  // A reference into the task, not a copy. The highest index used is 40, so the fixture must have
  // at least 41 students.
  const TStudentList &all = inst->Students();
  auto *f = TfmStuSelects::CreateEdit(nullptr, QStringLiteral("设置本互斥组的成员"), nullptr, 2,
                                      inst->TrackCount, {}, {all[6], all[17], all[40]}, false,
                                      nullptr, nullptr);
  return owning(f, inst);
});

UiShot pickerLongShot("student-picker-2000", [] {
  // Numbers of four digits with the longest names, ticked and shown alone.
  FixtureTaskOptions o = realTask();
  o.students = 2000;
  o.classes = 40;
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  QList<TStudent *> ticked;
  // Takes the first 24 students, in list order, who pass both tests. A number of 999 is left out
  // and 1000 is kept; the name length is counted in UTF-16 units, so five is the shortest name
  // accepted.
  for (TStudent *s : inst->Students())
    if (s->SN1() >= 1000 && s->Xingming().size() >= 5 && ticked.size() < 24)
      ticked.append(s);
  auto *f = TfmStuSelects::CreateEdit(nullptr, QStringLiteral("设置本互斥组的成员"), nullptr, 2, -1,
                                      {}, ticked, false, nullptr, nullptr);
  // setChecked does not emit clicked, so the click handler has to be called by hand for the filter
  // to take effect.
  f->ckShowCheckedOnly->setChecked(true);
  f->ckShowCheckedOnlyClick();
  return owning(f, inst);
});

UiShot pickerClassShot("student-picker-class", [] {
  TInst *inst = MakeFixtureTask(realTask());
  // The same class is given to the picker and to freeStudents, so the ticked students, three at
  // most, are members of the class the picker is opened on.
  TBan *ban = inst->Bans()->Item(1);
  auto *f = TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择需要调出的学生"), ban, 1, -1, {},
                                      freeStudents(ban, 3), true, nullptr, nullptr);
  f->ckShowCheckedOnly->setChecked(true);
  f->ckShowCheckedOnlyClick();
  return owning(f, inst);
});

UiShot moveFreeShot("class-move", [] {
  TInst *inst = MakeFixtureTask(realTask());
  // No source, no target and no students: the dialog opens without a move filled in. It is not
  // handed the task either, so the task must have been made first.
  return owning(new ClassMoveDialog(nullptr, nullptr, nullptr, {}), inst);
});

UiShot moveSuggestionsShot("class-move-suggestions", [] {
  FixtureTaskOptions o = realTask();
  o.classes = 5;
  TInst *inst = MakeFixtureTask(o);
  // The students to move are drawn from this same class, which keeps the source and the list
  // consistent. If fewer than two are free, the dialog simply gets a shorter list.
  TBan *source = inst->Bans()->Item(1);
  return owning(
      new ClassMoveDialog(nullptr, source, inst->Bans()->Item(2), freeStudents(source, 2)), inst);
});

UiShot bundlesShot("bundles", [] {
  TInst *inst = MakeFixtureTask(realTask());
  const TStudentList &all = inst->Students();
  // Adds one bundle of two neighbouring students with an empty name, before the dialog is built.
  // It needs at least 42 students in the fixture.
  inst->Kuns->Add(QString(), QList<TStudent *>{all[40], all[41]});
  return owning(new TfmKuns(nullptr), inst);
});

UiShot scatterGroupsShot("scatter-groups", [] {
  FixtureTaskOptions o = realTask();
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  // The candidate groups come from the task's own Sans and are added straight back to it, so the
  // dialog opens on a filled list and no group is written out by hand here.
  inst->Sans->Adds(inst->Sans->Get可以新增的易混读音组胚胎());
  return owning(new TfmSans(nullptr), inst);
});

} // namespace
