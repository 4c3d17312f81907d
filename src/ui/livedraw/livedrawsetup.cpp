/*
 * Turns the kind bits into a run kind, builds the list of people that roll, and routes each engine
 * operation to the function for that kind. The screen reaches the engine through a replaceable
 * global pointer that falls back to a built-in instance, so a caller needs no null check. Item
 * positions assigned here are the indices by which the grid and the painting later find a person.
 */
#include "ui/livedraw/livedrawsetup.h"

#include "engine/bzrdraw.h"
#include "engine/divisionops.h"
#include "foundation/kwerror.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"

#include <array>

TLiveDrawKinds LiveDrawKindsOf(quint8 bits) {
  TLiveDrawKinds k;
  k.students = (bits & kLiveDrawStudentsBit) != 0;
  k.teachers = (bits & kLiveDrawTeachersBit) != 0;
  if (!k.students && !k.teachers)
    kwRaise(QStringLiteral("fmExecVFX_.dialog"));
  // Both flags give Joint and a single flag its own kind: bits 3 is Joint, 1 is Students, 2 is
  // Teachers. Neither flag has already raised above.
  k.kind = k.students ? (k.teachers ? TLiveDrawKind::Joint : TLiveDrawKind::Students)
                      : TLiveDrawKind::Teachers;
  return k;
}

QColor LiveStudentColour(int position) {
  static const std::array<QColor, 5> colours = {QColor(232, 242, 255), QColor(255, 0, 255),
                                                QColor(255, 255, 0), QColor(129, 216, 56),
                                                QColor(77, 191, 240)};
  // Position 7 takes entry 2, the yellow one. The position must not be negative, because the
  // remainder would be negative too and index outside the array.
  return colours[std::size_t(position % 5)];
}

TLiveItems BuildLiveItems(const TInst &inst, const TLiveDrawKinds &kinds) {
  TLiveItems out;
  const auto add = [&out](TLiveItem item) {
    // The count is read before the append, so it is the index the new item is about to get. The
    // key is the person's address, which ties the look-up to the task's own objects.
    out.positionOf.insert(item.sbx.Obj, out.count());
    out.items.append(std::move(item));
  };
  if (kinds.students) {
    const TStudents &students = inst.Students();
    out.items.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i) {
      TStudent *s = students.at(i);
      add({TSbx::Create(T生师班::生, s), s->Xingming(), LiveStudentColour(int(i)),
           QColor(29, 87, 194), Qt::black});
    }
  }
  // Head teachers follow the students: in a joint draw with 48 students the first head teacher has
  // position 48.
  if (kinds.teachers)
    for (TBzr *b : inst.Bzrs().Items())
      add({TSbx::Create(T生师班::师, b), b->Name(), QColor(255, 0, 0), QColor(255, 0, 0),
           QColor(255, 255, 0)});
  return out;
}

bool TLiveDrawEngine::Confirm(TLiveDrawKind kind) {
  switch (kind) {
  case TLiveDrawKind::Students:
    return ConfirmStudentDivision();
  case TLiveDrawKind::Teachers:
    return ConfirmTeacherDraw();
  case TLiveDrawKind::Joint:
    return ConfirmJointDraw();
  }
  // Reached only by a value outside the enumerators; it counts as a refusal, so nothing is run for
  // it.
  return false;
}

bool TLiveDrawEngine::ConfirmClear(TLiveDrawKind kind) {
  switch (kind) {
  case TLiveDrawKind::Students:
    return ConfirmClearStudentDivision();
  case TLiveDrawKind::Teachers:
    return ConfirmClearTeacherDraw();
  case TLiveDrawKind::Joint:
    return ConfirmClearJointDraw();
  }
  return false;
}

void TLiveDrawEngine::ClearResult(TLiveDrawKind kind) {
  switch (kind) {
  case TLiveDrawKind::Students:
    ClearStudentDivisionResult();
    break;
  case TLiveDrawKind::Teachers:
    ClearTeacherDrawResult();
    break;
  case TLiveDrawKind::Joint:
    ClearJointDrawResult();
    break;
  }
}

void TLiveDrawEngine::BeforeRun(TLiveDrawKind kind) {
  if (kind == TLiveDrawKind::Students)
    NoticeLinkedTeachersChoice();
}

bool TLiveDrawEngine::Execute(TLiveDrawKind kind) {
  switch (kind) {
  case TLiveDrawKind::Students:
    // This branch reports true whenever the call returns; trouble in a student division shows only
    // as an exception passed on to the caller.
    ExecuteStudentDivision(false);
    return true;
  case TLiveDrawKind::Teachers:
    return ExecuteTeacherDraw();
  case TLiveDrawKind::Joint:
    return ExecuteJointDraw(false);
  }
  return false;
}

namespace {
TLiveDrawEngine g_realEngine;
// Null means that g_realEngine is in use.
TLiveDrawEngine *g_engine = nullptr;
} // namespace

TLiveDrawEngine &liveDrawEngine() {
  return g_engine ? *g_engine : g_realEngine;
}

// Returns the raw previous pointer, null when the built-in engine was active, so handing it back
// later restores the earlier state. Ownership is not taken: the caller keeps the engine alive
// while it is installed.
TLiveDrawEngine *setLiveDrawEngine(TLiveDrawEngine *engine) {
  TLiveDrawEngine *previous = g_engine;
  g_engine = engine;
  return previous;
}

TLiveDrawTuning &LiveDrawTuning() {
  // One object created on the first call and shared by all callers, so a changed value stays in
  // force until it is set back.
  static TLiveDrawTuning tuning;
  return tuning;
}
