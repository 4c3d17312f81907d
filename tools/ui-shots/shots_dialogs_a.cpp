// Task dialogs on the divided fixture school: the segment list and its two item editors, the
// classes, head teachers and summary of the task, the draw-count lock and the weights.

#include "shotwindows.h"
#include "uishot.h"

#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "service/clientuser.h"
#include "support/fixturetask.h"
#include "ui/dialogs/fminstinfo.h"
#include "ui/dialogs/fmlimitlock.h"
#include "ui/dialogs/fmmexpeditors.h"
#include "ui/dialogs/fmmexps.h"
#include "ui/dialogs/fmtasklists.h"
#include "ui/dialogs/pc0ebookforms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace {

// The divided fixture school, freed with the window.
TInst *taskFor(QWidget *w, TInst *inst) {
  // QObject::destroyed fires after the dialog's own destructor has run, so the dialog can still
  // use the task while it closes. The task is made current first, so the removal runs with it as
  // the current task, whichever one was current before.
  QObject::connect(w, &QObject::destroyed, [inst] {
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  });
  return inst;
}

// The task has to exist before this call, because several of these dialogs receive only a null
// parent and no task. The clean-up is hooked up once the constructor has returned.
template <class W, class... A> W *onTask(TInst *inst, A &&...args) {
  auto *w = new W(std::forward<A>(args)...);
  taskFor(w, inst);
  return w;
}

TMubject *overall(TInst *inst) {
  return inst->OMubject;
}

// A user-defined item of the overall subject, as the list adds one.
PMexpInfo addUserItem(TMubject *m, const QString &title, TInterval interval, bool ranks) {
  // A value to fill in here; the list gets the item only through AddFacadeItem below, so title,
  // interval and style are set before that call.
  TMexpInfo info = m->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.SpecifiedTitle = title;
  info.Interval = interval;
  if (ranks)
    info.PBStyle = TPBStyle::pbs名次;
  PMexpInfo item = m->Mexpr->AddFacadeItem(info, false);
  // The guide's block for this expression list is told last, because it needs the position of the
  // item and IndexOfFacade can find that only once the item is in the list.
  CurrentRetColGuide()
      ->BlockOf(m->Mexpr.get())
      ->DoAfterAddFacadeItem(m->Mexpr->IndexOfFacade(item), *item);
  return item;
}

UiShot segmentListShot("segment-list", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  TMubject *m = overall(inst);
  // The three items cover three kinds of interval: ranks 1 to 20 with both ends included, a titled
  // one from 170 upwards with no upper end, and one whose two ends are both -1. They are added
  // before the dialog is built, so it opens on the full list.
  addUserItem(m, QString(), TInterval::Create左闭右闭(1, 20), true);
  addUserItem(m, u"尖子"_s, TInterval::Create左闭(170), false);
  addUserItem(m, QString(), TInterval::Create左闭右闭(-1, -1), false);
  auto *dlg = onTask<TfmMEXPs>(inst, nullptr, m);
  // Model rows count from zero, so this selects the fourth row.
  dlg->lv->setCurrentIndex(dlg->lvModel->index(3, 0));
  return dlg;
});

UiShot segmentListAdminShot("segment-list-admin", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  // ClientUser() is shared by the whole program, so the admin template is set just around the
  // constructor and cleared again before the next shot runs. Whatever the dialog reads from it
  // later finds it empty.
  ClientUser().Template = u"admin"_s;
  auto *dlg = onTask<TfmMEXPs>(inst, nullptr, TMubjects::Of(inst).Item(0));
  ClientUser().Template.clear();
  return dlg;
});

UiShot userEditorShot("segment-editor-range", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  TMexpInfo info = overall(inst)->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.PBStyle = TPBStyle::pbs名次;
  info.Interval = TInterval::Create左闭右闭(1, 30);
  // Opens the upper end of a range created closed: 1 to 30 becomes 1 up to but not including 30,
  // so ranks 1 to 29 belong to it.
  info.Interval.rIncluded = false;
  return onTask<TfmMexpUserDefined>(inst, nullptr, TFormState::fsEditing, info, 3);
});

UiShot userEditorBrowseShot("segment-editor-range-browse", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  // Has to be in place before the editor is constructed, and is cleared straight after, as in the
  // admin list shot.
  ClientUser().Template = u"admin"_s;
  TMexpInfo info = overall(inst)->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.Interval = TInterval::Create左闭(170);
  info.SpecifiedTitle = u"尖子"_s;
  auto *e = onTask<TfmMexpUserDefined>(inst, nullptr, TFormState::fsBrowsing, info, 3);
  ClientUser().Template.clear();
  return e;
});

UiShot preDefinedEditorShot("segment-editor-predefined", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  // Copies the item out of the list, so the style and interval set below change only what the
  // editor shows and leave the task's own item as it was. The 2 passed to the editor is the index
  // used here.
  TMexpInfo info = *overall(inst)->Mexpr->FacadeItem(2); // 优秀
  info.PBStyle = TPBStyle::pbs名次;
  info.IntervalReset_WhenPreDefinedUpDown(30);
  return onTask<TfmMexpPreDefined>(inst, nullptr, TFormState::fsEditing, info, 2);
});

UiShot preDefinedBrowseShot("segment-editor-predefined-browse", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  ClientUser().Template = u"admin"_s;
  TMexpInfo info = *overall(inst)->Mexpr->FacadeItem(2); // 优秀
  info.IntervalReset_WhenPreDefinedUpDown(600);
  auto *e = onTask<TfmMexpPreDefined>(inst, nullptr, TFormState::fsBrowsing, info, 2);
  ClientUser().Template.clear();
  return e;
});

UiShot bansShot("task-classes",
                [] { return onTask<TfmBans>(MakeFixtureTask(realTask()), nullptr); });

UiShot bzrsShot("task-head-teachers",
                [] { return onTask<TfmBzrs>(MakeFixtureTask(realTask()), nullptr); });

UiShot infoShot("task-summary",
                [] { return onTask<TfmInstInfo>(MakeFixtureTask(realTask()), nullptr); });

// This dialog is given no fixture task, so it is created plainly and there is no task to free with
// it.
UiShot limitShot("draw-limit", [] {
  auto *dlg = new Tfm限次锁定2025(nullptr, T生师班::生);
  dlg->edlltimes->setCurrentIndex(2);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the selection
  // handler is called by hand. The other box is set after it, so its value stands whatever the
  // handler does.
  dlg->edlltimesSelect();
  dlg->ed试抽真假->setCurrentIndex(0);
  return dlg;
});

UiShot limitOneShot("draw-limit-once", [] {
  auto *dlg = new Tfm限次锁定2025(nullptr, T生师班::师);
  dlg->edlltimes->setCurrentIndex(0);
  dlg->edlltimesSelect();
  return dlg;
});

UiShot weightsShot("weights", []() -> QWidget * {
  TInst *inst = MakeFixtureTask(realTask());
  // Both weights are written into the task before the form is built, since the form is handed only
  // a null parent and the task.
  inst->PC0EBook.MextremeHLSides[TMextremeKind::meH] = 2;
  inst->PC0EBook.San = 0.25;
  return onTask<TFMPC0EBook>(inst, nullptr);
});

} // namespace
