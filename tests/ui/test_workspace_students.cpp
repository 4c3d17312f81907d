// The all-students and one-class views: their columns over the account's switches, the move
// checks and the menus that start a manual move, the class column kept in step by the hooks,
// and the one-class grid with its head-teacher strip.

#include "engine/divisionops.h"
#include "engine/taskplacement.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/movechecks.h"
#include "ui/workspace/viewforms.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>
#include <set>

namespace {

FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

QStringList visibleTitles(const GridModel &m) {
  QStringList titles;
  for (int c = 0; c < m.columnCount(); ++c)
    if (m.column(c).visible)
      titles.append(m.column(c).caption());
  return titles;
}

QStringList actionTexts(const QMenu *menu) {
  QStringList texts;
  for (const QAction *a : menu->actions())
    texts.append(a->text());
  return texts;
}

// The class-move dialog's entry, recording its calls.
struct MoveDialogCalls {
  struct Call {
    QWidget *owner;
    TBan *source, *target;
    QList<TStudent *> students;
  };
  QList<Call> calls;
  MoveDialogCalls() {
    Open调班DialogFor = [this](QWidget *owner, TBan *source, TBan *target, QList<TStudent *> &,
                               const QList<TStudent *> &students) {
      calls.append({owner, source, target, students});
      return false;
    };
  }
  ~MoveDialogCalls() { Open调班DialogFor = nullptr; }
};

} // namespace

class TestWorkspaceStudents : public QObject {
  Q_OBJECT
private slots:
  void init() { pg = std::make_unique<QTabWidget>(); }
  void cleanup() {
    pg.reset();
    ModelShutdown();
  }
  void titlesOverPresetsVisibleAndMarksShown_data();
  void titlesOverPresetsVisibleAndMarksShown();
  void moveChecksInOrder();
  void moveCommandsOpenTheDialog();
  void moveTargetMenuFollowsTheResult();
  void manualMoveTouchesOnlyTheMovedRows();
  void classGridExistsOnlyWithAResult();
  void headTeacherTexts();
  void missingNameColumnIsReported();

private:
  TInstudioForm *open(TInst *inst) { return (new TInstudioTab(inst, pg.get()))->TheInstudioForm(); }
  static Tfacetabfm全体总表 *students(TInstudioForm *ws) {
    return dynamic_cast<Tfacetabfm全体总表 *>(ws->TabOfStudents()->TheTabfm());
  }
  static Tfacetabfm单班分表 *showBan(TInstudioForm *ws, int i) {
    Tfacetab *tab = ws->TabOfBan(ws->Inst()->Bans()->Item(i));
    ws->pg()->setCurrentWidget(tab);
    return dynamic_cast<Tfacetabfm单班分表 *>(tab->TheTabfm());
  }
  // Selects the rows of the students with these sequence numbers (the first one current).
  static void select(TViewForm *form, const QList<int> &sn1s) {
    QTableView *t = form->gd()->table();
    t->selectionModel()->clear();
    const int c = form->model().columnOfField(QStringLiteral("SN1"));
    for (int k = 0; k < sn1s.size(); ++k) {
      const int row = form->model().findRow(c, GridValue(sn1s[k]));
      QVERIFY(row >= 0);
      const QModelIndex index = form->model().index(row, 1);
      if (k == 0)
        t->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
      else
        t->selectionModel()->select(index, QItemSelectionModel::Select);
    }
  }
  std::unique_ptr<QTabWidget> pg;
};

void TestWorkspaceStudents::titlesOverPresetsVisibleAndMarksShown_data() {
  QTest::addColumn<bool>("presets");
  QTest::addColumn<bool>("marks");
  QTest::addColumn<QStringList>("titles");
  QTest::newRow("both") << true << true
                        << QStringList{"序号", "姓名", "预设班级", "录取班级", "语文",
                                       "数学", "总分", "性别",     "住校",     "特长"};
  QTest::newRow("presets hidden") << false << true
                                  << QStringList{"序号", "姓名", "录取班级", "语文", "数学",
                                                 "总分", "性别", "住校",     "特长"};
  QTest::newRow("marks off") << true << false << QStringList{"序号", "姓名", "预设班级", "录取班级",
                                                             "性别", "住校", "特长"};
  QTest::newRow("neither") << false << false
                           << QStringList{"序号", "姓名", "录取班级", "性别", "住校", "特长"};
}

void TestWorkspaceStudents::titlesOverPresetsVisibleAndMarksShown() {
  QFETCH(bool, presets);
  QFETCH(bool, marks);
  QFETCH(QStringList, titles);
  TInst *inst = MakeFixtureTask();
  ClientUser().预涉可见 = presets;
  ClientUser().cuv.iv_M = marks;
  TInstudioForm *ws = open(inst);
  const GridModel &all = students(ws)->model();
  QCOMPARE(visibleTitles(all), titles);
  // The preset column exists hidden; the class column is empty only before a run.
  QVERIFY(all.findColumnByCaption(QStringLiteral("预设班级"), CaptionMatch::Exact) >= 0);
  QCOMPARE(all.footer(all.findColumnByCaption(QStringLiteral("姓名"), CaptionMatch::Exact), 0),
           QStringLiteral("120"));
  // The class view: the same without the class column.
  titles.removeOne(QStringLiteral("录取班级"));
  QCOMPARE(visibleTitles(showBan(ws, 0)->model()), titles);
}

void TestWorkspaceStudents::moveChecksInOrder() {
  TInst *inst = MakeFixtureTask();
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  // Two students of one class with no preset, and two of another.
  QList<TStudent *> in1, in2;
  for (TStudent *st : inst->Students())
    if (!st->预涉Haved() && !st->Kun) {
      if (st->SettledBan == inst->Bans()->Item(0) && in1.size() < 2)
        in1.append(st);
      if (st->SettledBan == inst->Bans()->Item(1) && in2.size() < 2)
        in2.append(st);
    }
  const QString differ = QStringLiteral("所选学生当前班级不同，请重新选择!");
  const QString limited = QStringLiteral("预设班级学生调班被限制!");
  const QString bundle = QStringLiteral("同班捆绑的学生必须一起选择!");
  struct Row {
    const char *name;
    QList<TStudent *> selection;
    bool sameClass;
    QString refusal;
  };
  const Row rows[] = {
      {"two classes", {in1[0], in2[0]}, true, differ},
      // The same-class check comes first, even before a fixed student.
      {"two classes and a fixed student", {s(1), in2[0]}, true, differ},
      {"a student fixed to one class", {s(1)}, true, limited},
      // -2班 leaves 1, 3, 4; 2班,3班 leaves 2, 3: each alone may move, together only to 3班.
      {"an intersection of one class", {s(2), s(3)}, false, limited},
      {"each of them alone", {s(2)}, true, QString()},
      {"half a bundle", {s(10)}, true, bundle},
      {"the whole bundle", {s(10), s(11)}, true, QString()},
      {"two of one class", in1, true, QString()},
      {"nothing selected", {}, true, QString()},
  };
  for (const Row &r : rows)
    QVERIFY2(MoveSelectionRefusal(r.selection, r.sameClass) == r.refusal, r.name);
  QCOMPARE(s(10)->SettledBan, s(11)->SettledBan);
  // "调整到" offers the classes every selected student may go to, but the current one.
  QStringList names;
  for (TBan *b : MoveTargetBans({s(2), s(3)}, QString()))
    names.append(b->Name());
  QCOMPARE(names, QStringList{"3班"});
  // A refusal is shown as an error.
  ScriptedPrompter p;
  QVERIFY(!CheckMoveSelection({s(10)}, true));
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, bundle);
  QCOMPARE(p.shown()[0].caption, QStringLiteral("错误"));
  QCOMPARE(p.shown()[0].icon, PromptIcon::Error);
}

void TestWorkspaceStudents::moveCommandsOpenTheDialog() {
  MoveDialogCalls dialog;
  ScriptedPrompter p;
  TInst *inst = MakeFixtureTask();
  TInstudioForm *ws = open(inst);
  Tfacetabfm全体总表 *all = students(ws);
  TStudent *twin = inst->Students().GetBySN1(10);
  // "调班" on the whole bundle: source its class, no target.
  select(all, {10, 11});
  all->mi调班Click();
  QCOMPARE(dialog.calls.size(), 1);
  QCOMPARE(dialog.calls[0].owner, all->window());
  QCOMPARE(dialog.calls[0].source, twin->SettledBan);
  QVERIFY(dialog.calls[0].target == nullptr);
  QCOMPARE(dialog.calls[0].students, (QList<TStudent *>{twin, inst->Students().GetBySN1(11)}));
  // Half of it: refused, no dialog.
  select(all, {10});
  all->mi调班Click();
  QCOMPARE(dialog.calls.size(), 1);
  QCOMPARE(p.lastText(), QStringLiteral("同班捆绑的学生必须一起选择!"));
  // A class chosen in "调整到" becomes the target.
  select(all, {6});
  all->pm录取班级Popup();
  const QList<QAction *> targets = all->pm录取班级()->actions();
  QCOMPARE(targets.size(), 3);
  all->onMoveTargetChosen(targets.last());
  QCOMPARE(dialog.calls.size(), 2);
  QCOMPARE(dialog.calls[1].target, inst->Bans()->Item(targets.last()->data().toInt()));
  QCOMPARE(dialog.calls[1].students, QList<TStudent *>{inst->Students().GetBySN1(6)});
  // The class view moves from its own class without the same-class check.
  Tfacetabfm单班分表 *cls = showBan(ws, twin->SettledBan->Index());
  select(cls, {10, 11});
  cls->mi调班Click();
  QCOMPARE(dialog.calls.size(), 3);
  QCOMPARE(dialog.calls[2].source, cls->Ban());
}

void TestWorkspaceStudents::moveTargetMenuFollowsTheResult() {
  TInst *inst = MakeFixtureTask(undivided());
  TInstudioForm *ws = open(inst);
  Tfacetabfm全体总表 *all = students(ws);
  const int banColumn = all->model().columnOfField(QStringLiteral("SettledBan"));
  auto clickClassCell = [&](int sn1) {
    select(all, {sn1});
    all->pm录取班级()->hide();
    all->gdCellMouseClick(all->gd()->currentRow(), banColumn, Qt::LeftButton);
    const QStringList items =
        all->pm录取班级()->isVisible() ? actionTexts(all->pm录取班级()) : QStringList();
    all->pm录取班级()->hide();
    return items;
  };
  // Before a run: no menu, no "调班".
  QVERIFY(clickClassCell(2).isEmpty());
  all->pmPopup();
  QVERIFY(!all->mi调班()->isVisible());
  // After it: the classes the preset leaves (-2班), without the student's own class.
  ExecuteStudentDivision(false);
  ws->InstudioTab()->DoAfter_Do生抽();
  TStudent *two = inst->Students().GetBySN1(2);
  QStringList expected;
  for (const QString &b : {"1班", "3班", "4班"})
    if (b != two->SettledBan->Name())
      expected.append(QStringLiteral("调整到") + b);
  QCOMPARE(clickClassCell(2), expected);
  // A student whose preset allows no other class: the move checks' refusal, no empty menu.
  {
    ScriptedPrompter p;
    QVERIFY(clickClassCell(1).isEmpty());
    QCOMPARE(p.shown().size(), 1);
    QCOMPARE(p.shown()[0].text, QStringLiteral("预设班级学生调班被限制!"));
    QCOMPARE(p.shown()[0].caption, QStringLiteral("错误"));
    QCOMPARE(p.shown()[0].icon, PromptIcon::Error);
  }
  // Other buttons and other cells open nothing.
  all->gdCellMouseClick(all->gd()->currentRow(), banColumn, Qt::RightButton);
  QVERIFY(!all->pm录取班级()->isVisible());
  all->gdCellMouseClick(all->gd()->currentRow(), banColumn + 1, Qt::LeftButton);
  QVERIFY(!all->pm录取班级()->isVisible());
  all->pmPopup();
  QVERIFY(all->mi调班()->isVisible());
  // After a clear: gone again.
  ws->InstudioTab()->DoBefore_ud生抽();
  ClearStudentDivision();
  QVERIFY(clickClassCell(2).isEmpty());
  all->pmPopup();
  QVERIFY(!all->mi调班()->isVisible());
  QVERIFY(all->model().cell(0, banColumn).isEmpty());
}

void TestWorkspaceStudents::manualMoveTouchesOnlyTheMovedRows() {
  TInst *inst = MakeFixtureTask();
  TInstudioForm *ws = open(inst);
  Tfacetabfm全体总表 *all = students(ws);
  TBan *a = inst->Bans()->Item(0), *b = inst->Bans()->Item(1);
  Tfacetabfm单班分表 *formA = showBan(ws, 0);
  TStudent *out = nullptr, *back = nullptr;
  for (TStudent *s : inst->Students())
    if (!s->预涉Haved() && !s->Kun && !s->Sans.size()) {
      if (!out && s->SettledBan == a)
        out = s;
      if (!back && s->SettledBan == b)
        back = s;
    }
  QVERIFY(out && back);
  const int banColumn = all->model().columnOfField(QStringLiteral("SettledBan"));
  QSignalSpy changes(&all->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy resets(&all->model(), &QAbstractItemModel::modelReset);
  SwapStudentsBetweenClasses(a, b, {out}, {back}, true);
  ws->DoAfter已决学生调班(a, b, {out}, {back});
  QCOMPARE(resets.count(), 0);
  std::set<int> touched;
  for (const QList<QVariant> &args : changes) {
    const QModelIndex from = args[0].toModelIndex(), to = args[1].toModelIndex();
    for (int r = from.row(); r <= to.row(); ++r)
      touched.insert(r);
  }
  const int sn1Column = all->model().columnOfField(QStringLiteral("SN1"));
  const int rowOut = all->model().findRow(sn1Column, GridValue(out->SN1()));
  const int rowBack = all->model().findRow(sn1Column, GridValue(back->SN1()));
  QCOMPARE(touched, (std::set<int>{rowOut, rowBack}));
  QCOMPARE(all->model().cellText(rowOut, banColumn), b->Name());
  QCOMPARE(all->model().cellText(rowBack, banColumn), a->Name());
  // The shown class tab is rebuilt: it has the student that came back, not the one that left.
  const int classSn1 = formA->model().columnOfField(QStringLiteral("SN1"));
  QVERIFY(formA->model().findRow(classSn1, GridValue(back->SN1())) >= 0);
  QCOMPARE(formA->model().findRow(classSn1, GridValue(out->SN1())), -1);
  QCOMPARE(formA->model().rowCount(), int(a->SettledStudents.size()));
}

void TestWorkspaceStudents::classGridExistsOnlyWithAResult() {
  TInst *inst = MakeFixtureTask();
  TInstudioForm *ws = open(inst);
  Tfacetabfm单班分表 *form = showBan(ws, 1);
  TBan *ban = form->Ban();
  QCOMPARE(ban->SettledStudents.size(), 30);
  QCOMPARE(form->model().rowCount(), 30);
  // The footer counts the whole school, not the class.
  const int name = form->model().findColumnByCaption(QStringLiteral("姓名"), CaptionMatch::Exact);
  QCOMPARE(form->model().footer(name, 0), QStringLiteral("120"));
  // Rows in sequence order.
  const int sn1 = form->model().columnOfField(QStringLiteral("SN1"));
  for (int r = 1; r < form->model().rowCount(); ++r)
    QVERIFY(form->model().cell(r - 1, sn1).number() < form->model().cell(r, sn1).number());
  ws->InstudioTab()->DoBefore_ud生抽();
  ClearStudentDivision();
  QCOMPARE(form->model().rowCount(), 0);
  form->pmPopup();
  QVERIFY(!form->mi调班()->isVisible());
  ExecuteStudentDivision(false);
  ws->InstudioTab()->DoAfter_Do生抽();
  QCOMPARE(form->model().rowCount(), int(ban->SettledStudents.size()));
}

void TestWorkspaceStudents::headTeacherTexts() {
  // Divided and drawn; 2班 has the preset head teacher 张老师, 1班 the excluded 刘老师.
  TInst *inst = MakeFixtureTask();
  TBan *b1 = inst->Bans()->Item(0), *b2 = inst->Bans()->Item(1), *b3 = inst->Bans()->Item(2);
  struct Row {
    const char *name;
    TBan *ban;
    bool drawn, presets, asIfNoDraw;
    QString text;
  };
  const Row rows[] = {
      {"drawn", b2, true, true, false, b2->SettledBzr->Name()},
      {"drawn, presets hidden", b2, true, false, false, b2->SettledBzr->Name()},
      {"no draw, a preset", b2, false, true, false, QStringLiteral("预设(张老师)")},
      {"no draw, a must-not preset", b1, false, true, false, QStringLiteral("预设(-刘老师)")},
      {"no draw, presets hidden", b2, false, false, false, QString()},
      {"no draw, no preset", b3, false, true, false, QString()},
      // Before the clear the draw's flag is still set: the preset text all the same.
      {"as if no draw", b2, true, true, true, QStringLiteral("预设(张老师)")},
  };
  for (const Row &r : rows) {
    inst->师Execinfo.Executed = r.drawn;
    QVERIFY2(BzrCellText(*inst, *r.ban, r.presets, r.asIfNoDraw) == r.text, r.name);
  }
  inst->师Execinfo.Executed = true;
  // The strip: the drawn name; before a clear of the draw, the preset text.
  TInstudioForm *ws = open(inst);
  Tfacetabfm单班分表 *form2 = showBan(ws, 1);
  QVERIFY(!form2->pl班主任()->isHidden());
  QCOMPARE(form2->lbSettledBzr()->text(), b2->SettledBzr->Name());
  Tfacetabfm单班分表 *form3 = showBan(ws, 2);
  ws->InstudioTab()->DoBefore_Ud师抽();
  QCOMPARE(form2->lbSettledBzr()->text(), QStringLiteral("预设(张老师)"));
  QVERIFY(!form2->lbSettledBzr()->isHidden());
  QVERIFY(form3->lbSettledBzr()->isHidden());
  // A task without head teachers: no strip at all.
  FixtureTaskOptions o = undivided();
  o.headTeachers = false;
  TInst *plain = MakeFixtureTask(o);
  QCOMPARE(BzrCellText(*plain, *plain->Bans()->Item(0), true), QString());
  QVERIFY(showBan(open(plain), 0)->pl班主任()->isHidden());
}

void TestWorkspaceStudents::missingNameColumnIsReported() {
  MakeFixtureTask(undivided()); // the model and the profile
  TInst *inst = InstManager()->NewTask();
  inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  inst->doStvieldsAndMKNObjs({QStringLiteral("序号"), QStringLiteral("分值:数学")});
  for (int i = 0; i < 3; ++i) {
    TStudent::TRow row;
    row.Xingming = QStringLiteral("生%1").arg(i + 1);
    row.DMarks = {QString::number(60 + i)};
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  ScriptedPrompter p;
  TInstudioForm *ws = open(inst);
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("FindColumn(姓名):失败"));
  QCOMPARE(p.shown()[0].icon, PromptIcon::None);
  QCOMPARE(p.shown()[0].caption, QString());
  // The rows are there all the same.
  const GridModel &all = students(ws)->model();
  QCOMPARE(visibleTitles(all), (QStringList{"序号", "数学"}));
  QCOMPARE(all.rowCount(), 3);
  QCOMPARE(all.footer(0, 0), QString());
}

QTEST_MAIN(TestWorkspaceStudents)
#include "test_workspace_students.moc"
