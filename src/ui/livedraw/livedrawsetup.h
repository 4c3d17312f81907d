#pragma once
// What one live draw needs besides its windows: the run kind taken from the kind bits,
// the people that roll (the item array), the engine operations the screen calls (a seam,
// so that tests run the screen on a fake engine) and the timer intervals, the minimum
// rolling time and the seeds (one place, so that tests shorten and fix them).

#include "foundation/gx.h"
#include "model/presets.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

class TInst;
class TBan;

// The kind bits of RunLiveDraw.
inline constexpr quint8 kLiveDrawStudentsBit = 1;
inline constexpr quint8 kLiveDrawTeachersBit = 2;

// The screen's state: before the draw, countdown, engine running with the names rolling,
// result ready and waiting for "敲     定", result shown.
enum TState { stbefore = 0, st321 = 1, stfbing = 2, stwaitingok = 3, stlotted = 4 };

// The run kind: 0 students, 1 head teachers, 2 joint.
enum class TLiveDrawKind { Students = 0, Teachers = 1, Joint = 2 };

// The kind with its two flags.
struct TLiveDrawKinds {
  TLiveDrawKind kind = TLiveDrawKind::Students;
  bool students = false; // students involved
  bool teachers = false; // head teachers involved
};

// Bit 1 students, bit 2 head teachers; other bits are not looked at. Neither bit raises
// "fmExecVFX_.dialog".
TLiveDrawKinds LiveDrawKindsOf(quint8 bits);

// A person of the draw: the kind (生 or 师) and the student or head teacher.
using TSbx = TXObj<T生师班>;

// One entry of the item array, with what painting needs kept beside it.
struct TLiveItem {
  TSbx sbx;
  QString name; // Xingming of a student, the name of a head teacher
  QColor fill;  // the cell in the result states
  QColor frame; // its frame there
  QColor text;  // its texts there
  bool teacher() const { return sbx.Kind == T生师班::师; }
};

// The people that roll: kind 0 the students in list order, kind 1 the head teachers,
// kind 2 the students and then the head teachers; with a look-up from person to position.
struct TLiveItems {
  QList<TLiveItem> items;
  QHash<const void *, int> positionOf;
  int count() const { return int(items.size()); }
  // The position of a person, -1 when it is not an item.
  int indexOf(const void *person) const { return positionOf.value(person, -1); }
};
TLiveItems BuildLiveItems(const TInst &inst, const TLiveDrawKinds &kinds);

// The colours of the result cells: a head teacher red with a yellow name, a student by its
// 0-based list position mod 5.
QColor LiveStudentColour(int position);

// The engine operations of the screen by run kind. The program uses the engine (the
// default); tests install a fake. Confirm, ConfirmClear, ClearResult and BeforeRun run on
// the window thread, Execute on the worker.
class TLiveDrawEngine {
public:
  virtual ~TLiveDrawEngine() = default;
  // ConfirmStudentDivision / ConfirmTeacherDraw / ConfirmJointDraw.
  virtual bool Confirm(TLiveDrawKind kind);
  // ConfirmClearStudentDivision / ConfirmClearTeacherDraw / ConfirmClearJointDraw.
  virtual bool ConfirmClear(TLiveDrawKind kind);
  // ClearStudentDivisionResult / ClearTeacherDrawResult / ClearJointDrawResult.
  virtual void ClearResult(TLiveDrawKind kind);
  // After the pre-run step said yes, before the countdown: NoticeLinkedTeachersChoice for
  // a student division.
  virtual void BeforeRun(TLiveDrawKind kind);
  // ExecuteStudentDivision(false) / ExecuteTeacherDraw / ExecuteJointDraw(false) on the
  // current task. False when the draw found nothing (the engine has told the operator and
  // changed nothing); exceptions go on to the caller.
  virtual bool Execute(TLiveDrawKind kind);
};

// The installed engine (never null) and its installer (nullptr: the real engine again).
TLiveDrawEngine &liveDrawEngine();
TLiveDrawEngine *setLiveDrawEngine(TLiveDrawEngine *engine);

// Intervals and seeds of the screen.
struct TLiveDrawTuning {
  int countdownMs = 50;      // the shrinking digit
  int flashMs = 100;         // rolling and pairings
  int blinkMs = 500;         // the hint's colour
  int bulletinDelayMs = 500; // the result bulletin of a screen opened on a result
  int floorMs = 1500;        // the names roll at least this long after the engine started
  // 0: seeded from the system's random device. Otherwise the animation's own generator,
  // and the worker thread's engine generator, start from these seeds.
  std::uint64_t animationSeed = 0;
  std::uint64_t engineSeed = 0;
};
// The program-wide values; tests change them.
TLiveDrawTuning &LiveDrawTuning();
