#pragma once
// A small school of invented students for the views, the ui-shots and the dialog tests,
// built through the model API the way the new-task wizard builds a task, and divided with a
// fixed seed.
//
// The default task ("示例任务", local storage): 120 students in the classes "1班".."4班";
// columns 序号, 姓名, 预设班级, 录取班级, 语文, 数学, 总分 (= 语文 + 数学, the ordering
// subject), 性别 (男/女), 住校 (是/否), 特长 (a note), 同班捆绑 and 互斥分散; the first five
// students carry presets ("1班", "-2班", "2班,3班", "4班", head teacher "李老师"); students
// 10 and 11 form the bundle "双胞胎", students 20, 21 and 22 the scatter group "同名";
// head teachers 王老师, 李老师, 张老师 (class preset "2班") and 刘老师 (class preset
// "-1班"). The high-side family of 总分 is enabled (the fixture profile asks for it), and
// every subject lists one disabled predefined item "优秀".
//
// Every student has the reading of its name that the wizard proposes (none for the names
// with a polyphonic character, whose usual readings come with a login), so the pinyin
// initials and the same-sound groups work as in a real task.
//
// Student names, marks and values come from a fixed generator: the same options give the
// same task and, with the same seed, the same division.

#include "service/clientuser.h"

#include <QtGlobal>

class TInst;

// The profile the fixture assumes: local storage, presets and marks shown, the result
// warning on, the high-side family enabled for new tasks, attribute threshold 0.1.
TClientUser FixtureProfile();

struct FixtureTaskOptions {
  int students = 120;           // at least 30
  int classes = 4;              // 2 to 127
  bool headTeachers = true;     // one per class
  bool divide = true;           // run the student division
  bool drawHeadTeachers = true; // then the head-teacher draw (only with divide)
  quint64 seed = 16;            // the division's RandomSource seed
  // Names of two to six characters, as a real school's list has them (compound surnames,
  // the long names of minority students); short names of two and three characters when off.
  bool longNames = false;
};

// Starts the model (ModelStartup with usable normalising constants) when it is not started,
// installs FixtureProfile(), builds the task in InstManager() and leaves it current. The
// manager owns the task; ModelShutdown (or TInstManager::RemoveInst) frees it.
TInst *MakeFixtureTask(const FixtureTaskOptions &options = {});
