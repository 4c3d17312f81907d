/*
 * Decides whether a command may run on a task, and keeps the tab pages that stand for tasks. A
 * guard reads the task's execution records and, when it refuses, shows the reason itself and
 * returns false, so its caller only has to stop. A page enters itself in one shared registry while
 * it is constructed and leaves it in its destructor, so a lookup by task stops finding a page once
 * it is destroyed.
 */
#include "ui/main/mainparts.h"

#if KW_MAIN_OWN_GUARDS

#include "foundation/prompter.h"
#include "model/inst.h"

namespace {
bool refuse(const QString &message) {
  prompter().inform(message, QStringLiteral("提示"), PromptIcon::Information);
  return false;
}
} // namespace

bool HasSeparateTeacherDraw(const TInst &inst) {
  return inst.BzrsHaved() && !inst.生师ExecTogether;
}

bool CheckHasActiveInst(const TInst *inst) {
  return inst ? true : refuse(QStringLiteral("当前没有分班任务！"));
}

bool CheckDrawNotYetDone(const TInst &inst, int draw) {
  const TExecinfo &e = draw == 0 ? inst.生Execinfo : inst.师Execinfo;
  if (e.Check尚未开始执行())
    return true;
  return refuse((draw == 0 ? QStringLiteral("学生分班") : QStringLiteral("抽班主任")) +
                QStringLiteral("已进行，无法进行有关操作！"));
}

bool CheckExecutionsComplete(const TInst &inst) {
  // The head-teacher record counts only when that draw is separate: with 生师ExecTogether set, a
  // finished student record is enough.
  const bool done = inst.生Execinfo.Check全程执行完毕() &&
                    (!HasSeparateTeacherDraw(inst) || inst.师Execinfo.Check全程执行完毕());
  return done ? true : refuse(QStringLiteral("当前任务尚未执行完成，无法进行有关操作！"));
}

bool RunCommandGuards(TGuardedCommand command, const TInst *active) {
  // Must come first, because the cases below dereference active.
  if (!CheckHasActiveInst(active))
    return false;
  switch (command) {
  case TGuardedCommand::ExportResult:
  case TGuardedCommand::ManualClassMove:
    return CheckExecutionsComplete(*active);
  case TGuardedCommand::StudentDrawLimit:
    return CheckDrawNotYetDone(*active, 0);
  case TGuardedCommand::TeacherDrawLimit:
    return CheckDrawNotYetDone(*active, 1);
  case TGuardedCommand::SaveTask:
  case TGuardedCommand::NeedsTask:
    return true;
  }
  return true;
}

#endif

#if KW_MAIN_OWN_PAGES

#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjects.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

void TInstudioTabs::Add(TInst *inst, TInstudioTab *tab) {
  FItems.append({inst, tab});
}

void TInstudioTabs::Remove(TInst *inst) {
  for (qsizetype i = 0; i < FItems.size(); ++i)
    if (FItems[i].first == inst) {
      FItems.removeAt(i);
      return;
    }
}

TInstudioTab *TInstudioTabs::Value(TInst *inst) const {
  for (const auto &item : FItems)
    if (item.first == inst)
      return item.second;
  return nullptr;
}

TInstudioTabs &InstudioTabs() {
  static TInstudioTabs tabs;
  return tabs;
}

TInstudioTab::TInstudioTab(TInst *Inst, QTabWidget *pg) : FInst(Inst), Fpg(pg) {
  // Done before addTab, which can emit currentChanged at once: a slot can then already find this
  // page by its task.
  InstudioTabs().Add(Inst, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pg->addTab(this, Inst->XName());
  FTheInstudioForm = new TInstudioForm(Inst, this);
  layout->addWidget(FTheInstudioForm);
  if (pg->count() == 1)
    pg->show();
}

TInstudioTab::~TInstudioTab() {
  InstudioTabs().Remove(FInst);
}

void TInstudioTab::Destroy() {
  // The count still includes this page, so 1 means that no page will be left to show.
  if (Fpg->count() == 1 && Fpg->indexOf(this) == 0)
    Fpg->hide();
  // The page must have been created with new, and the caller may not touch it afterwards.
  delete this;
}

TInstudioForm::TInstudioForm(TInst *Inst, QWidget *parent)
    : QWidget(parent), FpmMexprs(new QMenu(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Inst->XName(), this), 0, Qt::AlignCenter);
  if (!Inst->Mubjects)
    return;
  for (int i = 0; i < Inst->Mubjects->Count(); ++i) {
    // The stored index is the subject's, not the menu position: when subject 0 is skipped, the
    // first action carries 1.
    TMubject *m = Inst->Mubjects->Item(i);
    if (!m->IsOM())
      FpmMexprs->addAction(m->Name)->setData(i);
  }
}

#endif
