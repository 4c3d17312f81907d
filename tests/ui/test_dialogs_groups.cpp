// The bundle and scatter-group editors: the picker calls with their topics and bounds, the
// bundle veto and the presets check, the duplicate check, the automatic same-sound groups, the
// result guard and the lock refusal.

#include "app/commandwiring.h"
#include "engine/divisionops.h"
#include "model/execinfo.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/san.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "support/mainwindowtest.h"
#include "support/scriptedprompter.h"
#include "ui/dialogs/classmove.h"
#include "ui/dialogs/resultguard.h"
#include "ui/dialogs/stugroups.h"
#include "ui/main/maincommands.h"
#include "ui/widgets/modal.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// "修改" as the operator reaches it: a double-click on the selected group in the list.
void doubleClickSelected(TStuGroupsForm &f) {
  const QList<QListWidgetItem *> selected = f.lv->selectedItems();
  emit f.lv->itemDoubleClicked(selected.isEmpty() ? f.lv->currentItem() : selected.first());
}

FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

// The result guard as the main window's: counts its calls; on yes the result is cleared.
struct Guard {
  int calls = 0;
  bool answer = true;
  ClearStudentResultFirstScope scope{[this] {
    ++calls;
    if (answer)
      ClearStudentDivisionResult();
    return answer;
  }};
};

// One step of the operator in the picker: tick (or untick) students, or press a button.
struct PickerStep {
  QList<TStudent *> tick;
  bool checked = true;
  enum Press { None, Ok, Cancel } press = None;
};

// Works the picker through the steps and records its topic, every tick refused and whether
// it was still open after each "确定".
struct PickerScript {
  QList<PickerStep> steps;
  QString topic;
  QList<TStudent *> initial;
  QList<TStudent *> refused;
  QList<bool> openAfterOk;
  ModalHookScope hook{[this](QDialog &d) {
    auto &f = dynamic_cast<TfmStuSelects &>(d);
    topic = f.box->title();
    initial = f.GetSelectedItems();
    for (const PickerStep &step : steps) {
      for (TStudent *s : step.tick)
        if (!f.SetRowChecked(int(f.ListedTexts().indexOf(s->SN1Xingming())), step.checked))
          refused.append(s);
      if (step.press == PickerStep::Ok) {
        f.btnOK->click();
        openAfterOk.append(f.isVisible());
      } else if (step.press == PickerStep::Cancel) {
        f.btnCancel->click();
      }
    }
    return int(QDialog::Rejected);
  }};
};

// Students without presets and bundle, from sequence number 40 on.
QList<TStudent *> plainStudents(TInst *inst, int count, int from = 40) {
  QList<TStudent *> out;
  for (TStudent *s : inst->Students())
    if (s->SN1() >= from && !s->预涉Haved() && !s->Kun && out.size() < count)
      out.append(s);
  return out;
}

QString groupText(const QList<TStudent *> &members) {
  return QLatin1Char('(') + StudentsToSN1XingmingText(members) + QLatin1Char(')');
}

} // namespace

class TestDialogsGroups : public QObject {
  Q_OBJECT
private slots:
  void cleanup() { ModelShutdown(); }
  void listsAndLayout();
  void bundleCreateChecks();
  void bundleModify();
  void bundleGuardOnlyAcrossClasses();
  void bundleDeleteAndClear();
  void scatterDuplicatesRefused();
  void scatterGuardOnEveryChange();
  void automaticSameSoundGroups();
  void lockedDivisionRefuses();
  void entryRoutines();
  void mainWindowCommands();
};

void TestDialogsGroups::listsAndLayout() {
  TInst *inst = MakeFixtureTask(undivided());
  TfmKuns kuns(nullptr);
  QCOMPARE(kuns.windowTitle(), QStringLiteral("同班捆绑"));
  QCOMPARE(kuns.lbNote->text(),
           QStringLiteral("用于某些学生需要捆绑分配在相同班级的情况。比如双胞胎。"));
  QCOMPARE(kuns.ItemTexts(), QStringList{inst->Kuns->Item(0)->GetText()});
  QVERIFY(kuns.ItemTexts()[0].startsWith(QStringLiteral("双胞胎(10")));
  QVERIFY(kuns.pnl->isEnabled());
  QStringList menu;
  for (const QAction *a : kuns.pm->actions())
    menu.append(a->text());
  QCOMPARE(menu, (QStringList{"新建", "修改", "删除", "清空"}));
  QCOMPARE(kuns.btnNew->text(), QStringLiteral("自定义"));
  TfmSans sans(nullptr);
  QCOMPARE(sans.windowTitle(), QStringLiteral("互斥分散"));
  QCOMPARE(sans.ItemTexts(), QStringList{inst->Sans->Item(0)->GetText()});
  QCOMPARE(sans.btnAuto->text(), QStringLiteral("自动生成同名同音易混组"));
  QVERIFY(sans.btnAuto->isEnabled());
}

void TestDialogsGroups::bundleCreateChecks() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  const QList<TStudent *> plain = plainStudents(inst, 5);
  ScriptedPrompter p;
  TfmKuns kuns(nullptr);
  {
    PickerScript script;
    // A student of another bundle; five students for four classes; two with different
    // presets (1: "1班"); then two alike.
    script.steps = {{{s(10)}},
                    {plain, true, PickerStep::Ok},
                    {plain.mid(1), false},
                    {{s(1)}, true, PickerStep::Ok},
                    {{s(1)}, false},
                    {{plain[1]}, true, PickerStep::Ok}};
    kuns.btnNew->click();
    QCOMPARE(script.topic, QStringLiteral("设置本捆绑组的成员(已勾选0)"));
    QCOMPARE(script.refused, QList<TStudent *>{s(10)});
    QCOMPARE(script.openAfterOk, (QList<bool>{true, true, false}));
  }
  const QStringList texts{QStringLiteral("该学生已在其它捆绑组，此处不可再次捆绑！"),
                          QStringLiteral("选择项数不得超过4！"),
                          QStringLiteral("所选学生预设不一致，不可捆绑！")};
  QCOMPARE(p.shown().size(), 3);
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(p.shown()[i].text, texts[i]);
    QCOMPARE(p.shown()[i].caption, QStringLiteral("提示"));
    QCOMPARE(p.shown()[i].icon, PromptIcon::Information);
  }
  QCOMPARE(inst->Kuns->Count(), 2);
  QCOMPARE(inst->Kuns->Item(1)->Members.Items(), plain.mid(0, 2));
  QCOMPARE(kuns.ItemTexts().last(), groupText(plain.mid(0, 2)));
  QCOMPARE(plain[0]->Kun, inst->Kuns->Item(1));
  // Fewer than two: refused by the picker; cancel adds nothing.
  PickerScript script;
  script.steps = {{{plain[3]}, true, PickerStep::Ok}, {{}, true, PickerStep::Cancel}};
  kuns.btnNew->click();
  QCOMPARE(p.lastText(), QStringLiteral("选择项数不得少于2！"));
  QCOMPARE(inst->Kuns->Count(), 2);
}

void TestDialogsGroups::bundleModify() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  TKun *twins = inst->Kuns->Item(0);
  const QList<TStudent *> plain = plainStudents(inst, 4);
  ScriptedPrompter p;
  TfmKuns kuns(nullptr);
  kuns.SelectRows({0});
  PickerScript script;
  // The members may be unticked and ticked again; a student with other presets may not
  // join; more members than classes are allowed.
  script.steps = {{{s(11)}, false}, {{s(11)}}, {{s(3)}}, {plain, true, PickerStep::Ok}};
  doubleClickSelected(kuns);
  QCOMPARE(script.topic, QStringLiteral("捆绑组成员(已勾选2)"));
  QCOMPARE(script.initial, (QList<TStudent *>{s(10), s(11)}));
  QCOMPARE(script.refused, QList<TStudent *>{s(3)});
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.lastText(), QStringLiteral("该学生与组内其它成员预设不一致，无法捆绑！"));
  QVERIFY(kuns.EditingKun == nullptr);
  QCOMPARE(twins->Members.Count(), 6);
  QCOMPARE(plain[3]->Kun, twins);
  QCOMPARE(kuns.ItemTexts(), QStringList{twins->GetText()});
}

void TestDialogsGroups::bundleGuardOnlyAcrossClasses() {
  TInst *inst = MakeFixtureTask();
  // Two plain students of one class, and one of another.
  TStudent *a = nullptr, *b = nullptr, *c = nullptr;
  for (TStudent *st : plainStudents(inst, 120, 30)) {
    if (!a)
      a = st;
    else if (!b && st->SettledBan == a->SettledBan)
      b = st;
    else if (!c && st->SettledBan != a->SettledBan)
      c = st;
  }
  QVERIFY(a && b && c);
  ScriptedPrompter p;
  Guard guard;
  TfmKuns kuns(nullptr);
  {
    PickerScript script;
    script.steps = {{{a, b}, true, PickerStep::Ok}};
    kuns.btnNew->click();
  }
  QCOMPARE(guard.calls, 0);
  QCOMPARE(inst->Kuns->Count(), 2);
  QVERIFY(inst->生Execinfo.Executed);
  // Across classes the result must go first; declined, nothing changes.
  guard.answer = false;
  kuns.SelectRows({1});
  {
    PickerScript script;
    script.steps = {{{c}, true, PickerStep::Ok}};
    doubleClickSelected(kuns);
  }
  QCOMPARE(guard.calls, 1);
  QCOMPARE(inst->Kuns->Item(1)->Members.Count(), 2);
  QVERIFY(c->Kun == nullptr);
  guard.answer = true;
  {
    PickerScript script;
    script.steps = {{{c}, true, PickerStep::Ok}};
    doubleClickSelected(kuns);
  }
  QCOMPARE(guard.calls, 2);
  QCOMPARE(c->Kun, inst->Kuns->Item(1));
  // Deleting never asks.
  kuns.SelectRows({1});
  kuns.btnDelete->click();
  QCOMPARE(guard.calls, 2);
  QCOMPARE(inst->Kuns->Count(), 1);
  QVERIFY(p.shown().isEmpty());
}

void TestDialogsGroups::bundleDeleteAndClear() {
  TInst *inst = MakeFixtureTask(undivided());
  const QList<TStudent *> plain = plainStudents(inst, 6);
  for (int i = 0; i < 3; ++i)
    inst->Kuns->Add(QString(), plain.mid(2 * i, 2));
  TfmKuns kuns(nullptr);
  QCOMPARE(kuns.lv->count(), 4);
  // Nothing selected: nothing happens.
  kuns.lv->clearSelection();
  kuns.btnDelete->click();
  QCOMPARE(inst->Kuns->Count(), 4);
  kuns.SelectRows({3, 1});
  kuns.btnDelete->click();
  QCOMPARE(kuns.ItemTexts(),
           (QStringList{inst->Kuns->Item(0)->GetText(), groupText(plain.mid(2, 2))}));
  QCOMPARE(inst->Kuns->Count(), 2);
  QVERIFY(plain[0]->Kun == nullptr);
  kuns.btnClear->click();
  QCOMPARE(kuns.lv->count(), 0);
  QCOMPARE(inst->Kuns->Count(), 0);
  QVERIFY(plain[2]->Kun == nullptr);
}

void TestDialogsGroups::scatterDuplicatesRefused() {
  TInst *inst = MakeFixtureTask();
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  inst->Sans->Add(QString(), QList<TStudent *>{s(50), s(51)});
  ScriptedPrompter p;
  Guard guard;
  TfmSans sans(nullptr);
  // Modifying a group and confirming its own members: no duplicate, nothing changes, the
  // result is not touched.
  sans.SelectRows({0});
  {
    PickerScript script;
    script.steps = {{{s(20)}, false}, {{s(20)}, true, PickerStep::Ok}};
    doubleClickSelected(sans);
    QCOMPARE(script.topic, QStringLiteral("互斥组成员(已勾选3)"));
    QCOMPARE(script.openAfterOk, QList<bool>{false});
  }
  QCOMPARE(guard.calls, 0);
  QVERIFY(inst->生Execinfo.Executed);
  QVERIFY(p.shown().isEmpty());
  {
    // The members of "同名" ticked in another order: a duplicate.
    PickerScript script;
    script.steps = {{{s(22), s(20), s(21)}, true, PickerStep::Ok},
                    {{s(21)}, false, PickerStep::Ok}};
    sans.btnNew->click();
    QCOMPARE(script.topic, QStringLiteral("设置本互斥组的成员(已勾选0)"));
    QCOMPARE(script.openAfterOk, (QList<bool>{true, false}));
  }
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("与之前存在的组重复！"));
  QCOMPARE(p.shown()[0].caption, QStringLiteral("提示"));
  QCOMPARE(p.shown()[0].icon, PromptIcon::Error);
  QCOMPARE(guard.calls, 1);
  QCOMPARE(inst->Sans->Count(), 3);
  QCOMPARE(sans.ItemTexts().last(), groupText({s(20), s(22)}));
  // Modifying into another group's members: a duplicate.
  sans.SelectRows({1});
  {
    PickerScript script;
    script.steps = {{{s(50), s(51)}, false},
                    {{s(20), s(22)}, true, PickerStep::Ok},
                    {{}, true, PickerStep::Cancel}};
    doubleClickSelected(sans);
  }
  QCOMPARE(p.lastText(), QStringLiteral("与之前存在的组重复！"));
  QCOMPARE(inst->Sans->Item(1)->Members.Items(), (QList<TStudent *>{s(50), s(51)}));
  QVERIFY(sans.EditingSan == nullptr);
}

void TestDialogsGroups::scatterGuardOnEveryChange() {
  TInst *inst = MakeFixtureTask();
  const QList<TStudent *> plain = plainStudents(inst, 4);
  ScriptedPrompter p;
  Guard guard;
  guard.answer = false;
  TfmSans sans(nullptr);
  const QStringList before = sans.ItemTexts();
  {
    PickerScript script;
    script.steps = {{plain.mid(0, 2), true, PickerStep::Ok}};
    sans.btnNew->click();
  }
  sans.SelectRows({0});
  {
    PickerScript script;
    script.steps = {{{plain[3]}, true, PickerStep::Ok}};
    doubleClickSelected(sans);
  }
  sans.btnDelete->click();
  sans.btnClear->click();
  QCOMPARE(guard.calls, 4);
  QCOMPARE(sans.ItemTexts(), before);
  {
    // A routine that answers yes but leaves the result: still nothing changes.
    ClearStudentResultFirstScope yesOnly([] { return true; });
    PickerScript script;
    script.steps = {{plain.mid(0, 2), true, PickerStep::Ok}};
    sans.btnNew->click();
    sans.btnClear->click();
  }
  QCOMPARE(sans.ItemTexts(), before);
  QCOMPARE(inst->Sans->Count(), 1);
  QCOMPARE(inst->Sans->Item(0)->Members.Count(), 3);
  guard.answer = true;
  {
    PickerScript script;
    script.steps = {{plain.mid(0, 2), true, PickerStep::Ok}};
    sans.btnNew->click();
  }
  QCOMPARE(guard.calls, 5);
  QCOMPARE(inst->Sans->Count(), 2);
  QVERIFY(!inst->生Execinfo.Executed);
  // Without a result nothing is asked.
  sans.btnClear->click();
  QCOMPARE(guard.calls, 5);
  QCOMPARE(inst->Sans->Count(), 0);
  QVERIFY(p.shown().isEmpty());
}

void TestDialogsGroups::automaticSameSoundGroups() {
  TInst *inst = MakeFixtureTask();
  const QList<QList<TStudent *>> candidates = inst->Sans->Get可以新增的易混读音组胚胎();
  QVERIFY(!candidates.isEmpty());
  Guard guard;
  TfmSans sans(nullptr);
  sans.btnAuto->click();
  QCOMPARE(guard.calls, 1);
  QCOMPARE(inst->Sans->Count(), 1 + candidates.size());
  QStringList expected{inst->Sans->Item(0)->GetText()};
  for (const QList<TStudent *> &c : candidates)
    expected.append(groupText(c));
  QCOMPARE(sans.ItemTexts(), expected);
  // Nothing new: nothing added, nothing asked.
  sans.btnAuto->click();
  QCOMPARE(guard.calls, 1);
  QCOMPARE(sans.lv->count(), expected.size());
}

void TestDialogsGroups::lockedDivisionRefuses() {
  TInst *inst = MakeFixtureTask();
  inst->生Execinfo = TExecinfo::Create(1, 0, true);
  QVERIFY(inst->生Execinfo.Locked());
  ScriptedPrompter p;
  Guard guard;
  TfmKuns kuns(nullptr);
  QVERIFY(!kuns.pnl->isEnabled());
  // The buttons are off; the list's menu items still reach the commands, which refuse.
  kuns.miNew->trigger();
  TfmSans sans(nullptr);
  QVERIFY(!sans.pnl->isEnabled());
  QVERIFY(!sans.btnAuto->isEnabled());
  sans.SelectRows({0});
  sans.miNew->trigger();
  sans.miDelete->trigger();
  sans.miClear->trigger();
  // The automatic groups have no menu item: the handler behind the disabled button refuses too.
  sans.AutoClick();
  QCOMPARE(p.shown().size(), 5);
  for (const ShownPrompt &s : p.shown()) {
    QCOMPARE(s.text, QStringLiteral("分班结果已正式生效锁定，当前操作无法进行！"));
    QCOMPARE(s.icon, PromptIcon::Information);
  }
  QCOMPARE(guard.calls, 0);
  QCOMPARE(inst->Sans->Count(), 1);
  QCOMPARE(inst->Kuns->Count(), 1);
}

void TestDialogsGroups::entryRoutines() {
  // No task: no dialog.
  int shown = 0;
  ModalHookScope hook([&shown](QDialog &d) {
    ++shown;
    return d.inherits("TStuGroupsForm") ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  OpenKunsDialog(nullptr);
  QCOMPARE(shown, 0);
  MakeFixtureTask(undivided());
  OpenKunsDialog(nullptr);
  OpenSansDialog(nullptr);
  QCOMPARE(shown, 2);
}

void TestDialogsGroups::mainWindowCommands() {
  MainWindowTestEnv env;
  TInst *inst = MakeFixtureTask();
  Tmainform &w = env.open();
  w.OpenInstudioTab(inst);
  MainCommandsScope commands{TMainCommands()};
  InstallMainCommands();
  const QList<TStudent *> plain = plainStudents(inst, 2);
  QStringList opened;
  ModalHookScope hook([&](QDialog &d) {
    opened.append(d.metaObject()->className());
    if (auto *sans = qobject_cast<TfmSans *>(&d)) {
      sans->btnNew->click();
    } else if (auto *picker = qobject_cast<TfmStuSelects *>(&d)) {
      for (const TStudent *s : plain)
        picker->SetRowChecked(int(picker->ListedTexts().indexOf(s->SN1Xingming())), true);
      picker->btnOK->click();
    }
    return int(QDialog::Rejected);
  });
  // "调班" opens the class-move dialog in free mode.
  w.ac调班->trigger();
  // "互斥分散": a new group asks the main window to clear the result first.
  env.prompter.answer(PromptAnswer::Ok);
  w.acSans->trigger();
  w.acKuns->trigger();
  QCOMPARE(opened, (QStringList{"ClassMoveDialog", "TfmSans", "TfmStuSelects", "TfmKuns"}));
  QCOMPARE(env.prompter.shown().size(), 1);
  QCOMPARE(env.prompter.shown()[0].buttons, PromptButtons::OkCancel);
  QVERIFY(!inst->生Execinfo.Executed);
  QCOMPARE(inst->Sans->Count(), 2);
  QCOMPARE(inst->Sans->Item(1)->Members.Items(), plain);
}

QTEST_MAIN(TestDialogsGroups)
#include "test_dialogs_groups.moc"
