/*
 * Collects the figures of a draw from the task and sends a success or failure report through an
 * ISr obtained for that report. Both report functions pass their remote call as a closure to one
 * helper, which runs it under the slot guard and the retry loop. The success figures prepared
 * before the helper starts stay the same over retries, while the credentials and the class and
 * student totals are read again on each attempt.
 */
#include "ui/livedraw/livedrawreport.h"

#include "engine/evo.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/student.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "ui/widgets/slotguard.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Saturates instead of wrapping: 40000 becomes 32767 and a negative count becomes 0, where a bare
// cast would turn 40000 into -25536.
qint16 count16(qint64 n) {
  return qint16(std::clamp<qint64>(n, 0, 32767));
}

void report(QObject *sender, const std::function<void(ISr &)> &call) {
  guardSlot(sender, [&] {
    std::unique_ptr<ISr> isr = GetISr();
    // A configured count of 0 or less still gives one attempt; all attempts share the one ISr
    // obtained above.
    callWithRetry(
        std::max(1, installSettings().retryCount), [&] { call(*isr); },
        [&](const KwError &) { handleException(sender, std::current_exception()); });
  });
}

} // namespace

double LiveDrawReportDeviation(const TInst &inst) {
  return inst.生Execinfo.Executed && inst.ObjEV() ? inst.ObjEV()->Calc全科均差() : 0.0;
}

void LiveDrawSuccessReportToSvr(TInst &inst, QObject *sender) {
  const qsizetype students = inst.Students().size();
  // A task without students sends 0.0 instead of dividing by zero.
  const double preset = students > 0 ? double(inst.NOS预涉) / double(students) : 0.0;
  const double deviation = LiveDrawReportDeviation(inst);
  const qint16 subjects = count16(inst.Mubjects ? inst.Mubjects->Count() : 0);
  const qint16 attributes = count16(inst.Kubjects ? inst.Kubjects->Count() : 0);
  const qint16 values = count16(inst.Kubjects ? inst.Kubjects->CalcK小项总数() : 0);
  const qint16 disabled = count16(inst.Kubjects ? inst.Kubjects->GetDisabledCount() : 0);
  const qint16 ignored = count16(inst.Kubjects ? inst.Kubjects->CalcK小项忽略数() : 0);
  const qint16 notes = count16(inst.Notes ? inst.Notes->Calc疑似分值项数() : 0);
  report(sender, [&](ISr &isr) {
    isr.ReportExecSuccess(CurrentUserCode(), CurrentPassword(), inst.Name, inst.存储位置,
                          inst.Bans() ? inst.Bans()->Count() : 0, qint32(inst.Students().size()),
                          preset, deviation, subjects, attributes, values, disabled, ignored,
                          notes);
  });
}

void LiveDrawFailureReportToSvr(TInst &inst, QObject *sender) {
  report(sender, [&](ISr &isr) {
    isr.ReportExecFailure(CurrentUserCode(), CurrentPassword(), inst.Name, inst.存储位置);
  });
}
