// The commands of the main window: the new-task menu, the menus rebuilt when they open, the
// account options stored through the service, the preferred class counts, the joint mode,
// the draw-count lock switches, the live-effect switches and the message to the service;
// the commands whose work lives elsewhere run their guards here and call MainCommands().

#include "app/commandguards.h"
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "ui/main/maincommands.h"
#include "ui/main/mainform.h"
#include "ui/main/mainrules.h"
#include "ui/widgets/fmabout.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/stringform.h"
#include "ui/widgets/textform.h"
#include "ui/widgets/windowplacement.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

namespace {

const QString kHint = QStringLiteral("提示");
const QString kMarksOffText = QStringLiteral("当前无法执行该做操作！");

void inform(const QString &text) {
  prompter().inform(text, kHint, PromptIcon::Information);
}

QString userCode() {
  return CurrentUserCode();
}

QString password() {
  return CurrentPassword();
}

// Calls the installed routine with args; nothing when none is installed.
template <class F, class... A> void callHook(const F &hook, A &&...args) {
  // Calling an empty std::function throws std::bad_function_call, so this test is what makes a
  // routine that is not installed a quiet no-op.
  if (hook)
    hook(std::forward<A>(args)...);
}

// The active task when it has head teachers; otherwise the refusal of the head-teacher
// commands.
bool hasHeadTeachers(const TInst &inst) {
  // Needs a real task: callers must have passed CheckHasActiveInst before they dereference the
  // pointer for this call. The refusal message is shown here, so a caller only has to stop on
  // false.
  if (inst.BzrsHaved())
    return true;
  inform(QStringLiteral("当前任务未设置班主任，无法进行相关操作！"));
  return false;
}

} // namespace

// --- new task --------------------------------------------------------------------------------

void Tmainform::fillClassCountItems(QMenu *menu) {
  // Clearing deletes the actions the menu owns, and their connections go with them. Without it
  // each opening of the menu would append the whole list again.
  menu->clear();
  const TClientUser &cu = ClientUser();
  for (int n : OfferedClassCounts(cu.MenuedTracks, cu.MaxTrackCount)) {
    QAction *item = menu->addAction(ClassCountCaption(n));
    item->setData(n);
    // The count is captured by value because the loop variable is gone by the time the item is
    // clicked.
    connect(item, &QAction::triggered, this,
            [this, n] { guardSlot(this, [&] { NewTaskWithClassCount(n); }); });
  }
}

void Tmainform::pmNewPopup() {
  fillClassCountItems(pmNew);
}

void Tmainform::pm任务Popup() {
  fillClassCountItems(pm新建分班任务);
}

void Tmainform::NewTaskWithClassCount(int n) {
  const auto &wizard = MainCommands().ShowNewTaskWizard;
  // No installed wizard and a wizard that returns no task end the same way: no page is opened and
  // no message is shown.
  TInst *inst = wizard ? wizard(this, n) : nullptr;
  if (!inst)
    return;
  breathe();
  // The page has to be open before the automatic run below. The run routine receives only the
  // window and works on the active task, which is the task of the active page.
  OpenInstudioTab(inst);
  inform(QStringLiteral("已成功创建分班任务！"));
  // 0 runs the division at once, 1 asks first, and any other value leaves the new task undivided
  // until the user starts it. The run is called directly, without the active-task check of the
  // button's handler, since the page was just opened.
  switch (ClientUser().自动分班时机) {
  case 0:
    Do执行学生分班();
    break;
  case 1:
    if (prompter().confirmYesNo(QStringLiteral("是否立即执行自动分班？\n"
                                               "选择'是'立即执行自动分班,选择'否'稍候再执行。"),
                                kHint))
      Do执行学生分班();
    break;
  default:
    break;
  }
}

// --- storage and export ----------------------------------------------------------------------

void Tmainform::btnOpenClick() {
  callHook(MainCommands().OpenTask, *this);
}

void Tmainform::BtnSaveClick() {
  // ActiveInst() is null when no page is active, so the guards have to cope with a null task; the
  // routine is reached only when they return true.
  if (RunCommandGuards(TGuardedCommand::SaveTask, ActiveInst()))
    callHook(MainCommands().SaveTask, *this);
}

void Tmainform::btnExportClick() {
  if (RunCommandGuards(TGuardedCommand::ExportResult, ActiveInst()))
    callHook(MainCommands().ExportResult, *this);
}

void Tmainform::miCloseClick() {
  if (CheckHasActiveInst(ActiveInst()))
    pgClose(pg->currentIndex());
}

// --- runs, clears and undo-resets ------------------------------------------------------------

void Tmainform::Do执行学生分班() {
  callHook(MainCommands().Do执行学生分班, *this);
}

void Tmainform::Do执行教师抽班() {
  callHook(MainCommands().Do执行教师抽班, *this);
}

bool Tmainform::tryDo清除学生分班结果() {
  const auto &hook = MainCommands().tryDo清除学生分班结果;
  // Without an installed routine the answer is false, meaning that nothing was cleared. callHook
  // cannot be used here because it drops the result.
  return hook ? hook(*this) : false;
}

void Tmainform::Do学生分班撤销复位() {
  callHook(MainCommands().Do学生分班撤销复位, *this);
}

bool Tmainform::tryDo清除教师抽班结果() {
  const auto &hook = MainCommands().tryDo清除教师抽班结果;
  return hook ? hook(*this) : false;
}

void Tmainform::Do教师抽班撤销复位() {
  callHook(MainCommands().Do教师抽班撤销复位, *this);
}

void Tmainform::Btn学生分班Click() {
  if (CheckHasActiveInst(ActiveInst()))
    Do执行学生分班();
}

void Tmainform::btn抽班主任Click() {
  TInst *inst = ActiveInst();
  // The order of the two tests matters: *inst is evaluated only after CheckHasActiveInst has
  // accepted the pointer.
  if (CheckHasActiveInst(inst) && hasHeadTeachers(*inst))
    Do执行教师抽班();
}

void Tmainform::mi清除学生分班结果Click() {
  if (CheckHasActiveInst(ActiveInst()))
    tryDo清除学生分班结果();
}

void Tmainform::mi学生分班撤销复位Click() {
  if (CheckHasActiveInst(ActiveInst()))
    Do学生分班撤销复位();
}

void Tmainform::mi清除教师抽班结果Click() {
  TInst *inst = ActiveInst();
  if (CheckHasActiveInst(inst) && hasHeadTeachers(*inst))
    tryDo清除教师抽班结果();
}

void Tmainform::mi教师抽班撤销复位Click() {
  TInst *inst = ActiveInst();
  if (CheckHasActiveInst(inst) && hasHeadTeachers(*inst))
    Do教师抽班撤销复位();
}

// --- task dialogs ----------------------------------------------------------------------------

void Tmainform::mi调班Click() {
  if (RunCommandGuards(TGuardedCommand::ManualClassMove, ActiveInst()))
    callHook(MainCommands().Open调班Dialog, this);
}

void Tmainform::btn优化调节Click() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenPC0EBookDialog, this);
}

void Tmainform::miInstInfoClick() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenInstInfoDialog, this);
}

void Tmainform::miBansClick() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenBansDialog, this);
}

void Tmainform::mi班主任Click() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenBzrsDialog, this);
}

void Tmainform::BtnSansClick() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenSansDialog, this);
}

void Tmainform::miKunsClick() {
  if (CheckHasActiveInst(ActiveInst()))
    callHook(MainCommands().OpenKunsDialog, this);
}

// --- segment balance -------------------------------------------------------------------------

void Tmainform::btnMexprClick() {
  // While the active task has no overall subject the buttons only open their menu.
  if (m_mexprButtonsLive)
    MexprClick();
}

void Tmainform::MexprClick() {
  // The tests run from the general to the particular and stop at the first that fails, so the user
  // gets one message. The order also protects the pointers: Mubjects is read only once a task is
  // known to exist, and its Count() only once the list is known to be non-null.
  TInst *inst = ActiveInst();
  if (!inst) {
    inform(QStringLiteral("当前没有分班任务！"));
  } else if (!ClientUser().cuv.iv_M) {
    inform(kMarksOffText);
  } else if (!inst->Mubjects || inst->Mubjects->Count() == 0) {
    inform(QStringLiteral("当前任务没有分值科目！"));
  } else if (!inst->OMubject) {
    inform(QStringLiteral("当前任务没有设定总分！"));
  } else {
    callHook(MainCommands().OpenMEXPsDialog, this, inst->OMubject);
  }
}

void Tmainform::pm设置Popup() {
  // Only the entries recorded by the previous opening are taken out, so whatever else the menu
  // holds stays. This comes before the early return below, so that a window without a task does
  // not keep the subjects of the last one.
  for (QAction *item : std::as_const(m_miArrayMexpr)) {
    pm设置->removeAction(item);
    delete item;
  }
  // The pointers were just deleted; leaving them in the list would delete them a second time at
  // the next opening.
  m_miArrayMexpr.clear();
  TInst *inst = ActiveInst();
  if (!inst || !inst->Mubjects)
    return;
  for (int i = 0; i < inst->Mubjects->Count(); ++i) {
    TMubject *m = inst->Mubjects->Item(i);
    // The overall subject gets no entry here, since MexprClick opens the dialog for it.
    if (m == inst->OMubject)
      continue;
    auto *item =
        new QAction(QStringLiteral("【分段均衡(") + m->Name + QStringLiteral(")】"), pm设置);
    item->setToolTip(QStringLiteral("全程逐段逐次逐点全梯度精细均衡"));
    // The index is the place in Mubjects, not in the menu. With three subjects and the overall one
    // at index 1, the two entries carry 0 and 2.
    item->setData(i);
    connect(item, &QAction::triggered, this,
            [this, i] { guardSlot(this, [&] { miMexpr_Click(i); }); });
    pm设置->addAction(item);
    m_miArrayMexpr.append(item);
  }
}

void Tmainform::miMexpr_Click(int tag) {
  if (!ClientUser().cuv.iv_M) {
    inform(kMarksOffText);
    return;
  }
  TInst *inst = ActiveInst();
  // The index was fixed when the menu was built, while the task is looked up again at the click.
  // The range is therefore checked against the present list, and an index that no longer fits is
  // ignored without a message.
  if (!inst || !inst->Mubjects || tag < 0 || tag >= inst->Mubjects->Count())
    return;
  callHook(MainCommands().OpenMEXPsDialog, this, inst->Mubjects->Item(tag));
}

// --- live effects, draw-count locks, joint mode ----------------------------------------------

void Tmainform::mi学生分班场景效果启用Click() {
  // The action is flipped first and the account record then copies its state, so the two agree
  // afterwards. Unlike the account options further down, this switch sends nothing to the service.
  ac学生分班场景效果启用->setChecked(!ac学生分班场景效果启用->isChecked());
  ClientUser().生VFX = ac学生分班场景效果启用->isChecked();
}

void Tmainform::mi教师抽班场景效果启用Click() {
  ac教师抽班场景效果启用->setChecked(!ac教师抽班场景效果启用->isChecked());
  ClientUser().师VFX = ac教师抽班场景效果启用->isChecked();
}

// Switches the limit of one draw on or off: draw 0 is the student division, any other value the
// head-teacher draw. A task value of -1 means no limit. With a profile limit of 3, a click on an
// unlimited draw stores 3 and the profile's trial choice; the next click finds 3 and stores -1 and
// 0.
void Tmainform::toggleDrawLimit(int draw) {
  TInst *inst = ActiveInst();
  if (!RunCommandGuards(
          draw == 0 ? TGuardedCommand::StudentDrawLimit : TGuardedCommand::TeacherDrawLimit, inst))
    return;
  const TClientUser &cu = ClientUser();
  const int profileLimit = draw == 0 ? cu.生llTimes : cu.师llTimes;
  TExecinfo &state = draw == 0 ? inst->生Execinfo : inst->师Execinfo;
  // Neither state can be toggled: a profile limit of -1 offers no limit to set, and a task value
  // of 0 is neither unlimited nor a number of draws.
  if (profileLimit == -1 || state.llTimes == 0)
    kwRaise(draw == 0 ? QStringLiteral("Tmainform.mi学生分班限次锁定Click")
                      : QStringLiteral("Tmainform.mi教师抽班限次锁定Click"));
  // In joint mode the head-teacher draw follows the student division's limit.
  const bool joint = draw == 0 && inst->生师ExecTogether;
  // These starting values are the result for switching off; they are replaced only when the draw
  // has no limit yet.
  int llTimes = -1;
  TN0P trial = 0;
  if (state.llTimes == -1) {
    llTimes = profileLimit;
    trial = draw == 0 ? cu.生试抽真假 : cu.师试抽真假;
    // A profile limit of 0 leaves the number to the user. The dialog gets both values by
    // reference, and leaving it without a choice returns before anything is written, so the task
    // keeps its state.
    if (profileLimit == 0) {
      const auto &dialog = MainCommands().Open限次锁定Dialog;
      if (!dialog || !dialog(this, draw == 0 ? T生师班::生 : T生师班::师, llTimes, trial))
        return;
    }
  }
  state.SetllTimesAnd试抽真假(llTimes, trial);
  // Switching off is copied as well, so the two records get the same limit and trial choice in
  // either direction.
  if (joint)
    inst->师Execinfo.SetllTimesAnd试抽真假(llTimes, trial);
  CSPInst(inst);
}

void Tmainform::mi学生分班限次锁定Click() {
  toggleDrawLimit(0);
}

void Tmainform::mi教师抽班限次锁定Click() {
  toggleDrawLimit(1);
}

void Tmainform::mi生师合抽Click() {
  TInst *inst = ActiveInst();
  // A mode that is already ticked needs no change, so the click ends here without refreshing the
  // tool bar.
  if (!CheckHasActiveInst(inst) || ac生师合抽->isChecked())
    return;
  // A joint run needs the same options on both sides, so differing records are refused. A task
  // without head teachers skips the comparison, as it has no second draw to agree with.
  if (inst->BzrsHaved() && !inst->生Execinfo.SameTo(inst->师Execinfo)) {
    prompter().inform(QStringLiteral("当前学生分班与抽班主任方式选项不一致，无法合并进行!"),
                      QStringLiteral("错误"), PromptIcon::Error);
    return;
  }
  inst->生师ExecTogether = true;
  CSPInst(inst);
}

void Tmainform::mi生师分抽Click() {
  TInst *inst = ActiveInst();
  if (!CheckHasActiveInst(inst) || ac生师分抽->isChecked())
    return;
  // Separating the draws needs no comparison, because each then follows its own record.
  inst->生师ExecTogether = false;
  CSPInst(inst);
}

void Tmainform::pm学生分班Popup() {
  if (TInst *inst = ActiveInst()) {
    // Both ticks are derived from one flag, so exactly one of the pair is set. Without an active
    // task they keep their last state.
    ac生师合抽->setChecked(inst->生师ExecTogether);
    ac生师分抽->setChecked(!inst->生师ExecTogether);
  }
}

// --- account ---------------------------------------------------------------------------------

void Tmainform::mi重启程序Click() {
  // The routine gets the closing of the pages as a callable, so it decides when, or whether, they
  // are closed.
  callHook(MainCommands().RestartProgram, [this] { CloseAllInstTabs(); });
}

void Tmainform::mi修改密码Click() {
  callHook(MainCommands().OpenSetPWDialog, this);
}

void Tmainform::mi异常分值警告Click() {
  callHook(MainCommands().OpenXingmingMarkWarningDialog, this);
}

void Tmainform::miMEXClick() {
  callHook(MainCommands().OpenUserSettingMEXDialog, this);
}

void Tmainform::mi现场效果新建任务Click() {
  callHook(MainCommands().OpenVFXOptionDialog, this);
}

// Flips one yes/no option, with the service asked first. value refers to the live account record
// and changes only after send has returned true: from false, true is sent, and a refusal leaves
// the record at false. The result tells whether the change was made.
bool Tmainform::updateAccountOption(QAction *item, bool &value,
                                    const std::function<bool(bool)> &send) {
  const bool wanted = !value;
  if (!send(wanted)) {
    prompter().inform(QStringLiteral("操作失败！"), QStringLiteral("异常"), PromptIcon::Error);
    return false;
  }
  value = wanted;
  item->setChecked(value);
  inform(QStringLiteral("操作成功！"));
  return true;
}

void Tmainform::mi显示预设班级Click() {
  updateAccountOption(ac显示预设班级, ClientUser().预涉可见, [](bool v) {
    return GetISr()->UpdatePresetVisible(userCode(), password(), v);
  });
}

void Tmainform::mi分值显示Click() {
  // MexprClick and miMexpr_Click read this same field at each click, so a change takes effect
  // there without any refresh.
  updateAccountOption(ac分值显示, ClientUser().cuv.iv_M,
                      [](bool v) { return GetISr()->UpdateIV_M(userCode(), password(), v); });
}

void Tmainform::mi分班结果异常警示Click() {
  updateAccountOption(ac分班结果异常警示, ClientUser().cuv.iv_RetAllert, [](bool v) {
    return GetISr()->UpdateIV_RetAllert(userCode(), password(), v);
  });
}

void Tmainform::mi主界面右侧显示工具栏Click() {
  THV &hv = ClientUser().cuv.BtnBarHV;
  // The wanted value is worked out in a copy. hv refers to the account record, and writing it
  // early would leave the record changed when the service refuses.
  const THV wanted = THVHelper::Opposite(hv);
  if (!GetISr()->UpdateBtnBarHV(userCode(), password(), THVHelper::ToChar(wanted))) {
    prompter().inform(QStringLiteral("操作失败！"), QStringLiteral("异常"), PromptIcon::Error);
    return;
  }
  hv = wanted;
  ApplyBtnBarHV(hv);
  inform(QStringLiteral("操作成功！"));
}

void Tmainform::mi分班轨数设置Click() {
  TClientUser &cu = ClientUser();
  // The box opens with the present list, so the user edits it instead of typing it anew; 3, 4 and
  // 6 appear as "3,4,6".
  QString text = JoinIntArray(cu.MenuedTracks, u',');
  if (!InputString(this, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), text, QChar(),
                   false))
    return;
  QList<int> counts;
  if (!ParsePreferredClassCounts(text, cu.MaxTrackCount, counts)) {
    prompter().inform(QStringLiteral("输入错误！"), kHint, PromptIcon::Warning);
    return;
  }
  // The text sent is rebuilt from the parsed numbers, not taken from the input, so the service and
  // the local record receive the same list.
  if (!GetISr()->UpdateMenuedTracks(userCode(), password(), JoinIntArray(counts, u','))) {
    prompter().inform(QStringLiteral("操作失败！"), kHint, PromptIcon::Error);
    return;
  }
  // The new-task menus need no update here, because fillClassCountItems reads this list each time
  // one of them opens.
  cu.MenuedTracks = counts;
  inform(QStringLiteral("轨数设置提交成功！"));
}

void Tmainform::mtbLeaveWordClick() {
  QStringList lines;
  if (!ShowTextWrite(this, QStringLiteral("您有任何建议或评论，请在此给我们留言："), lines))
    return;
  // The lines travel as one text with a line break between them and none after the last.
  GetISr()->LeaveWord(userCode(), password(), lines.join(u'\n'));
  prompter().inform(QStringLiteral("感谢您的留言，我们将认真阅览！"), QString(), PromptIcon::None);
}

// --- pages of the brand ----------------------------------------------------------------------

void Tmainform::btnAboutClick() {
  OpenAboutDialog(this);
}

void Tmainform::mtbHelpClick() {
  // The page is looked up at the click, so the brand record current at that moment decides which
  // one opens.
  OpenClickedPage(BrandInfo().PageHelp);
}

void Tmainform::mtbHomepageClick() {
  OpenClickedPage(BrandInfo().PageHome);
}

void Tmainform::btnPaikeClick() {
  OpenClickedPage(BrandInfo().PagePaike);
}
