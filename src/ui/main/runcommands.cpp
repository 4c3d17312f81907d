#include "ui/main/runcommands.h"

#include "engine/bzrdraw.h"
#include "engine/divisionops.h"
#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/student.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "ui/main/commandhost.h"
#include "ui/main/mainform.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudiotab.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QtDebug>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"提示"_s;

TRunLiveDraw &liveDrawSlot() {
  static TRunLiveDraw run;
  return run;
}

// The active page with its task made current (the page's task is the current task; a page
// change makes it so, and a routine never works on another).
TInstudioTab *activePage(TMainCommandHost &host) {
  TInstudioTab *tab = host.ActiveInstudioTab();
  if (tab && CurrentInst() != tab->Inst())
    SetCurrentInst(tab->Inst());
  return tab;
}

// True when the command ends here: the screen took the run, or there is no screen.
bool runLiveDraw(TMainCommandHost &host, int bits) {
  if (const TRunLiveDraw &run = liveDrawSlot())
    return run(host, bits);
  prompter().inform(LiveDrawMissingText(bits), kCaption, PromptIcon::Information);
  return true;
}

// A run: the command actions disabled for the whole command (the window's rules put them
// back at its end), the window while the engine runs and the window thread waits for the
// service. Modal boxes are shown over the enabled
// window (a disabled window would disable the boxes it owns); while one is up the window
// takes no input anyway.
class TRunBusy {
public:
  explicit TRunBusy(TMainCommandHost &host) : m_window(host.CommandWindow()), m_actions(host) {
    windowOff();
  }
  void windowOff() {
    if (!m_off)
      m_off.emplace(m_window.data());
  }
  // Enables and focuses the window.
  void windowOn() {
    m_off.reset();
    if (m_window && m_window->isVisible())
      m_window->activateWindow();
  }
  QWidget *window() const { return m_window.data(); }
  // The failure message of a run that raised (nothing without an exception), over the
  // enabled window.
  void informFailure(const std::exception_ptr &error);

private:
  QPointer<QWidget> m_window;
  TCommandsOff m_actions;
  std::optional<DisabledScope> m_off;
};

// Input given while the window was disabled reaches nothing: the pending events are
// processed (and dropped by the disabled window) before it is enabled again.
void swallowPendingInput() {
  QCoreApplication::processEvents();
}

// The failure message of a run that raised, with the cause when the engine named one.
void informRunFailed(const std::exception_ptr &error) {
  QString cause;
  try {
    std::rethrow_exception(error);
  } catch (const KwError &e) {
    cause = e.message();
  } catch (const std::exception &e) {
    qWarning() << "division run failed:" << e.what();
  } catch (...) {
    qWarning() << "division run failed";
  }
  prompter().inform(cause.isEmpty() ? kRunFailedText : kRunFailedText + u"\n\n"_s + cause, kCaption,
                    PromptIcon::Information);
}

void TRunBusy::informFailure(const std::exception_ptr &error) {
  if (!error)
    return;
  windowOn();
  informRunFailed(error);
  windowOff();
}

void showExecuteAfterTips(QWidget *window) {
  const TTipInfo &tips = ClientUser().TipInfo;
  if (!tips.ExecuteAfterMessage.isEmpty())
    ShowMessageForm(window, tips.ExecuteAfterMessage, QString());
  Tmainform::OpenServicePage(tips.ExecuteAfterPage);
}

void announce(const TExecinfo &e, bool teacher) {
  const QString text = RunAnnouncement(e, teacher);
  if (!text.isEmpty())
    prompter().inform(text, kCaption, PromptIcon::Information);
}

qint16 clampCount(qint64 n) {
  return qint16(std::clamp<qint64>(n, 0, 32767));
}

// Runs one report call up to the installation's retry count; each failure goes to the
// application-wide handler.
void report(QObject *sender, const std::function<void(ISr &)> &call) {
  guardSlot(sender, [&] {
    std::unique_ptr<ISr> isr = GetISr();
    callWithRetry(
        qMax(1, installSettings().retryCount), [&] { call(*isr); },
        [&](const KwError &) { handleException(sender, std::current_exception()); });
  });
}

// The result a clear or undo-reset works on: the student division (in joint mode both
// results) or the head-teacher draw.
enum TResultKind { kStudents, kTeachers };

bool confirmClearStudents() {
  return IsJointDrawMode() ? ConfirmClearJointDraw() : ConfirmClearStudentDivision();
}
void clearStudents() {
  IsJointDrawMode() ? ClearJointDrawResult() : ClearStudentDivisionResult();
}

// A clear or undo-reset (also the clear that starts a run on a task with a result): the
// engine's confirmation; on yes the before-hooks of the page (students, then in joint mode
// head teachers), the operation, the tool-bar refresh and the message (none when empty).
// The joint mode is taken afresh at each step. Gives the confirmation.
bool clearOrReset(TMainCommandHost &host, TInstudioTab &tab, TResultKind kind,
                  const std::function<bool()> &confirm, const std::function<void()> &operation,
                  const QString &done) {
  if (!confirm())
    return false;
  if (kind == kStudents)
    tab.DoBefore_ud生抽();
  if (kind == kTeachers || IsJointDrawMode())
    tab.DoBefore_Ud师抽();
  operation();
  host.CSPInst(tab.Inst());
  if (!done.isEmpty())
    prompter().inform(done, kCaption, PromptIcon::Information);
  return true;
}

// How an engine run ended: done (false also when the engine found nothing and said so) and
// the exception it raised, if any.
struct TRunOutcome {
  bool done = false;
  std::exception_ptr error;
};

TRunOutcome runEngine(const std::function<bool()> &run) {
  TRunOutcome outcome;
  try {
    outcome.done = run();
  } catch (...) {
    outcome.error = std::current_exception();
  }
  swallowPendingInput();
  return outcome;
}

} // namespace

TRunLiveDraw setRunLiveDraw(TRunLiveDraw run) {
  TRunLiveDraw previous = std::move(liveDrawSlot());
  liveDrawSlot() = std::move(run);
  return previous;
}

QString LiveDrawMissingText(int bits) {
  return bits == 2 ? u"抽班现场效果暂不可用，请取消“抽班现场效果启用”后重试！"_s
                   : u"分班现场效果暂不可用，请取消“分班现场效果启用”后重试！"_s;
}

QString RunAnnouncement(const TExecinfo &e, bool teacher) {
  if (!e.LimitLock())
    return QString();
  const QString kind = teacher ? u"抽班"_s : u"分班"_s;
  const QString locked = u"执行成功！"_s + kind + u"结果正式生效锁定！"_s;
  if (e.llTimes == 1)
    return locked;
  const QString head =
      kind + u"操作"_s + QString::number(e.llTimes) + u'-' + QString::number(e.ll已抽次数);
  return e.ll已抽次数 < e.llTimes ? head + u"执行成功！"_s : head + locked;
}

TExecSuccessFigures ExecSuccessFigures(const TInst &inst) {
  TExecSuccessFigures f;
  const qsizetype students = inst.Students().size();
  f.预置占比 = students > 0 ? double(inst.NOS预涉) / double(students) : 0.0;
  // A report without a student result (a run that divided no one) has no evaluation to
  // read.
  if (inst.生Execinfo.Executed && inst.ObjEV())
    f.M全科均差 = inst.ObjEV()->Calc全科均差();
  f.M列数 = clampCount(inst.Mubjects ? inst.Mubjects->Count() : 0);
  if (inst.Kubjects) {
    f.K大列总数 = clampCount(inst.Kubjects->Count());
    f.K小项总数 = clampCount(inst.Kubjects->CalcK小项总数());
    f.K大列忽略数 = clampCount(inst.Kubjects->GetDisabledCount());
    f.K小项忽略数 = clampCount(inst.Kubjects->CalcK小项忽略数());
  }
  if (inst.Notes)
    f.N疑似分值备注列数 = clampCount(inst.Notes->Calc疑似分值项数());
  return f;
}

void 学生分班SuccessReportToSvr(TInst &inst, QObject *sender) {
  const TExecSuccessFigures f =
      guardCall(sender, TExecSuccessFigures(), [&] { return ExecSuccessFigures(inst); });
  report(sender, [&](ISr &isr) {
    // Name, place and counts are read again at every attempt.
    isr.ReportExecSuccess(CurrentUserCode(), CurrentPassword(), inst.Name, inst.存储位置,
                          inst.Bans() ? inst.Bans()->Count() : 0, qint32(inst.Students().size()),
                          f.预置占比, f.M全科均差, f.M列数, f.K大列总数, f.K小项总数, f.K大列忽略数,
                          f.K小项忽略数, f.N疑似分值备注列数);
  });
}

void 学生分班FailureReportToSvr(TInst &inst, QObject *sender) {
  report(sender, [&](ISr &isr) {
    isr.ReportExecFailure(CurrentUserCode(), CurrentPassword(), inst.Name, inst.存储位置);
  });
}

void Do执行学生分班(TMainCommandHost &host) {
  guardSlot(host.CommandWindow(), [&] {
    TInstudioTab *tab = activePage(host);
    if (!tab)
      return;
    TInst *inst = tab->Inst();
    const bool joint = IsJointDrawMode();
    if (ClientUser().生VFX && runLiveDraw(host, joint ? 3 : 1))
      return;
    // With a result the run starts by clearing it: the engine's clear question (which also
    // refuses a locked result), not its re-run question.
    const bool go =
        inst->生Execinfo.Executed
            ? clearOrReset(host, *tab, kStudents, confirmClearStudents, clearStudents, QString())
            : (joint ? ConfirmJointDraw() : ConfirmStudentDivision());
    if (!go)
      return;
    if (!joint)
      NoticeLinkedTeachersChoice();

    TRunBusy busy(host);
    const TRunOutcome run = runEngine([joint] {
      if (joint)
        // False: the head-teacher draw found nothing, no one was divided and the engine has
        // told the operator why.
        return ExecuteJointDraw(true);
      ExecuteStudentDivision(true);
      return true;
    });
    if (run.done) {
      学生分班SuccessReportToSvr(*inst, busy.window());
    } else {
      学生分班FailureReportToSvr(*inst, busy.window());
      busy.informFailure(run.error);
    }
    tab->DoAfter_Do生抽();
    if (joint)
      tab->DoAfter_do师抽();
    host.CSPInst(inst);
    swallowPendingInput();

    busy.windowOn();
    showExecuteAfterTips(busy.window());
    if (run.done)
      announce(inst->生Execinfo, false);
    busy.windowOn();
  });
}

void Do执行教师抽班(TMainCommandHost &host) {
  guardSlot(host.CommandWindow(), [&] {
    TInstudioTab *tab = activePage(host);
    if (!tab)
      return;
    TInst *inst = tab->Inst();
    if (ClientUser().师VFX && runLiveDraw(host, 2))
      return;
    const bool go = inst->师Execinfo.Executed
                        ? clearOrReset(host, *tab, kTeachers, ConfirmClearTeacherDraw,
                                       ClearTeacherDrawResult, QString())
                        : ConfirmTeacherDraw();
    if (!go)
      return;

    TRunBusy busy(host);
    // False: no admissible assignment; nothing changed and the operator has been told.
    const TRunOutcome run = runEngine([] { return ExecuteTeacherDraw(); });
    busy.informFailure(run.error);
    tab->DoAfter_do师抽();
    host.CSPInst(inst);
    swallowPendingInput();

    busy.windowOn();
    if (run.done)
      announce(inst->师Execinfo, true);
    busy.windowOn();
  });
}

bool tryDo清除学生分班结果(TMainCommandHost &host) {
  return guardCall(host.CommandWindow(), false, [&] {
    TInstudioTab *tab = activePage(host);
    return tab &&
           clearOrReset(host, *tab, kStudents, confirmClearStudents, clearStudents, QString());
  });
}

void Do学生分班撤销复位(TMainCommandHost &host) {
  guardSlot(host.CommandWindow(), [&] {
    if (TInstudioTab *tab = activePage(host))
      clearOrReset(
          host, *tab, kStudents,
          [] {
            return IsJointDrawMode() ? ConfirmResetJointDraw() : ConfirmResetStudentDivision();
          },
          [] { IsJointDrawMode() ? ResetJointDraw() : ResetStudentDivision(); },
          u"分班已撤销复位！"_s);
  });
}

bool tryDo清除教师抽班结果(TMainCommandHost &host) {
  return guardCall(host.CommandWindow(), false, [&] {
    TInstudioTab *tab = activePage(host);
    return tab && clearOrReset(host, *tab, kTeachers, ConfirmClearTeacherDraw,
                               ClearTeacherDrawResult, u"班主任抽班结果已被清除！"_s);
  });
}

void Do教师抽班撤销复位(TMainCommandHost &host) {
  guardSlot(host.CommandWindow(), [&] {
    if (TInstudioTab *tab = activePage(host))
      clearOrReset(host, *tab, kTeachers, ConfirmResetTeacherDraw, ResetTeacherDraw,
                   u"班主任抽班已撤销复位！"_s);
  });
}
