// The task workspace: pages and the map of open tasks, the look-up by display name, the
// build with its progress total, lazy class forms, the opening tab, the segment menu and
// the fan-out of the eight hooks.

#include "engine/divisionops.h"
#include "foundation/kwerror.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/recordingforms.h"
#include "ui/widgets/progressline.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/viewforms.h"
#include "ui/workspace/viewlayout.h"

#include <QMenu>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Leaves the fixture task without a division result, so a test can see what a page shows before
// the first run.
FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

} // namespace

// Each test opens its pages in its own tab widget and raises the hooks by hand after, or before,
// the matching change of the model. No test deletes a page: the pages go with the widget in
// cleanup.
class TestWorkspace : public QObject {
  Q_OBJECT
private slots:
  void init() { pg = std::make_unique<QTabWidget>(); }
  void cleanup() {
    // The widget goes before the model its pages point into. The count then proves that destroying
    // the widget also took its pages out of the map of open tasks, so no entry leaks into the next
    // test.
    pg.reset();
    QCOMPARE(InstudioTabs().Count(), 0);
    ModelShutdown();
  }
  void hookFanOutAndTabSelectedAfterwards();
  void classFormsAreMadeWhenFirstShown();
  void progressTotalReachedWhenTheResultTabIsBuilt();
  void openingTabByExecuted();
  void lookUpFoldsAZOnly();
  void pageControlShownWithTheFirstPageHiddenAfterTheLast();
  void segmentMenuListsTheSubjectsButTheOverallOne();

private:
  TInstudioTab *open(TInst *inst) { return new TInstudioTab(inst, pg.get()); }
  std::unique_ptr<QTabWidget> pg;
};

void TestWorkspace::hookFanOutAndTabSelectedAfterwards() {
  // Declared before the page is opened, so the forms the page makes are recording ones, each
  // adding "tab:hook" to the log when a hook reaches it.
  RecordingForms rec;
  TInst *inst = MakeFixtureTask();
  TInstudioTab *page = open(inst);
  TInstudioForm *ws = page->TheInstudioForm();
  TBan *b1 = inst->Bans()->Item(0), *b2 = inst->Bans()->Item(1), *b3 = inst->Bans()->Item(2);
  // 3班 shown before 1班: the hooks still go in class order; 2班 and 4班 have no form.
  ws->pg()->setCurrentWidget(ws->TabOfBan(b3));
  ws->pg()->setCurrentWidget(ws->TabOfBan(b1));
  QVERIFY(ws->TabOfBan(b2)->TheTabfm() == nullptr);
  rec.log.clear();

  struct Row {
    const char *name;
    std::function<void()> raise;
    QStringList delivered;
    Tfacetab *selected; // null: unchanged (a class tab stays)
  };
  // Hook 5 is raised with empty lists because only its delivery is tested; no student moves.
  const QList<TStudent *> none;
  // The general hooks run from the students tab through the classes to the result tab. Hook 5 goes
  // to the source class before the target, so a move from 3班 to 1班 logs 3班 first. A class without
  // a form, such as 2班, is skipped and gets no form from the hook.
  const Row rows[] = {
      {"1",
       [&] { page->DoBefore_ud生抽(); },
       {"students:1", "1班:1", "3班:1", "ret:1"},
       ws->TabOfStudents()},
      {"2",
       [&] { page->DoAfter_Do生抽(); },
       {"students:2", "1班:2", "3班:2", "ret:2"},
       ws->TabOfRet()},
      {"3", [&] { page->DoBefore_Ud师抽(); }, {"1班:3", "3班:3", "ret:3"}, ws->TabOfStudents()},
      {"4", [&] { page->DoAfter_do师抽(); }, {"1班:4", "3班:4", "ret:4"}, ws->TabOfRet()},
      {"5 from 3班 to 1班",
       [&] { ws->DoAfter已决学生调班(b3, b1, none, none); },
       {"students:5", "3班:5", "1班:5", "ret:5"},
       nullptr},
      {"5 to a class never shown",
       [&] { ws->DoAfter已决学生调班(b1, b2, none, none); },
       {"students:5", "1班:5", "ret:5"},
       nullptr},
      {"6", [&] { page->DoAfterMexprEnable计数FacadeItem(nullptr, nullptr); }, {"ret:6"}, nullptr},
      {"7",
       [&] { page->DoBeforeMexprDisable计数FacadeItem(nullptr, nullptr); },
       {"ret:7"},
       nullptr},
      {"8",
       [&] { page->DoOnMexprChangeNameOfEnabled计数UserDefinedFacadeItem(nullptr, nullptr); },
       {"ret:8"},
       nullptr},
  };
  for (const Row &r : rows) {
    // Every row starts on 3班, which already has its form. A row with a null selection can then
    // show that the hook left the current tab alone.
    ws->pg()->setCurrentWidget(ws->TabOfBan(b3));
    rec.log.clear();
    r.raise();
    QCOMPARE(rec.log, r.delivered);
    QCOMPARE(ws->pg()->currentWidget(), r.selected ? r.selected : ws->TabOfBan(b3));
  }
  // A tab dragged elsewhere keeps its place in the fan-out.
  ws->pg()->tabBar()->moveTab(3, 1);
  // Index 3 was 3班, which now stands at index 1, left of 1班. A fan-out that followed the tab bar
  // would log 3班 before 1班.
  rec.log.clear();
  page->DoAfter_Do生抽();
  QCOMPARE(rec.log, (QStringList{"students:2", "1班:2", "3班:2", "ret:2"}));
}

void TestWorkspace::classFormsAreMadeWhenFirstShown() {
  TInst *inst = MakeFixtureTask(undivided());
  TInstudioForm *ws = open(inst)->TheInstudioForm();
  for (TBan *b : inst->Bans()->Items())
    QVERIFY(ws->TabOfBan(b)->TheTabfm() == nullptr);
  // The students and result forms are made together with the page; only the class forms wait until
  // their tab is shown.
  QVERIFY(ws->TabOfStudents()->TheTabfm() && ws->TabOfRet()->TheTabfm());
  // Shown before any run: the form exists, its grid is empty.
  TBan *first = inst->Bans()->Item(0);
  ws->pg()->setCurrentWidget(ws->TabOfBan(first));
  auto *before = dynamic_cast<Tfacetabfm单班分表 *>(ws->TabOfBan(first)->TheTabfm());
  QVERIFY(before);
  QCOMPARE(before->model().rowCount(), 0);
  // A run: the shown class is refilled by the hook; a class first shown afterwards is
  // filled at once.
  ExecuteStudentDivision(false);
  // The hook is raised by hand once the result exists, because the refill reads the settled
  // students from the model.
  ws->InstudioTab()->DoAfter_Do生抽();
  // The pointer taken before the run is used again: the hook refills the existing form and does
  // not replace it.
  QCOMPARE(before->model().rowCount(), int(first->SettledStudents.size()));
  TBan *last = inst->Bans()->Item(3);
  QVERIFY(ws->TabOfBan(last)->TheTabfm() == nullptr);
  ws->pg()->setCurrentWidget(ws->TabOfBan(last));
  auto *after = dynamic_cast<Tfacetabfm单班分表 *>(ws->TabOfBan(last)->TheTabfm());
  QVERIFY(after);
  QCOMPARE(after->model().rowCount(), int(last->SettledStudents.size()));
  // Rules out that the comparison above held only because both sides were zero.
  QVERIFY(after->model().rowCount() > 0);
}

void TestWorkspace::progressTotalReachedWhenTheResultTabIsBuilt() {
  TInst *inst = MakeFixtureTask();
  // 4 classes + 3 subjects + 1 + 10 published parameters (总分's high family) + 2 + 2
  // balanced values (性别, 住校).
  QCOMPARE(TMubjects::Of(inst).Item(2)->Mexpr->PublishedMexparaCount, 10);
  QCOMPARE(WorkspaceBuildProgressTotal(*inst), 22);
  // Minus one stays in place if the factory is never called for the result tab, so such a miss
  // can't pass as a count.
  int total = -1, reached = -1;
  // Wraps the normal form creation to look at the progress line while the page is still being
  // built, since the line is gone once the build ends.
  Tfacetab::FormFactory = [&](TInst *i, Tfacetab *tab, TInstudioForm *form, TfacetabKind kind,
                              TBan *ban) {
    Tfacetabfm *f = CreateViewForm(i, tab, form, kind, ban);
    // Read after CreateViewForm has returned, so the steps counted while the result form was built
    // are included.
    if (kind == TfacetabKind::iatkRet && fmProgressLine) {
      total = fmProgressLine->ProTotalParts();
      reached = fmProgressLine->ProPartsComplete();
    }
    return f;
  };
  open(inst);
  // The factory is static and its lambda refers to this function's locals, so it is reset before
  // the comparisons, which return at once when they fail.
  Tfacetab::FormFactory = nullptr;
  QCOMPARE(total, 22);
  QCOMPARE(reached, 22);
  QVERIFY(!fmProgressLine);
  QVERIFY(pg->isEnabled());
}

void TestWorkspace::openingTabByExecuted() {
  TInstudioForm *plain = open(MakeFixtureTask(undivided()))->TheInstudioForm();
  QCOMPARE(plain->pg()->currentWidget(), plain->TabOfStudents());
  TInstudioForm *divided = open(MakeFixtureTask())->TheInstudioForm();
  QCOMPARE(divided->pg()->currentWidget(), divided->TabOfRet());
  QCOMPARE(pg->count(), 2);
  QCOMPARE(pg->tabText(1), QStringLiteral("示例任务"));
  QStringList captions;
  for (int i = 0; i < divided->pg()->count(); ++i)
    captions.append(divided->pg()->tabText(i));
  // This is also the index order of a fresh page: students at 0, the classes from 1 in class
  // order, the result last.
  QCOMPARE(captions, (QStringList{"全体学生", "1班", "2班", "3班", "4班", "分班结果汇总"}));
}

void TestWorkspace::lookUpFoldsAZOnly() {
  RecordingForms rec; // the views are not needed here
  TInst *latin = MakeFixtureTask(undivided());
  latin->SetName(QStringLiteral("Grade7A"));
  TInst *wide = MakeFixtureTask(undivided());
  wide->SetName(QStringLiteral("七年级Ａ"));
  TInstudioTab *latinPage = open(latin);
  TInstudioTab *widePage = open(wide);
  TInstudioTab *found = nullptr;
  QVERIFY(FindInstudioTabByXName(QStringLiteral("gRADE7a"), found));
  QCOMPARE(found, latinPage);
  QVERIFY(FindInstudioTabByXName(QStringLiteral("七年级Ａ"), found));
  QCOMPARE(found, widePage);
  // Cleared because the last look-up left widePage in it; the null check below then shows that a
  // failed look-up sets nothing.
  found = nullptr;
  // The full-width Ａ and ａ are a case pair in Unicode, so a general case-insensitive comparison
  // would find the page. The next line shows that the whole name must match, not just its
  // beginning.
  QVERIFY(!FindInstudioTabByXName(QStringLiteral("七年级ａ"), found));
  QVERIFY(!FindInstudioTabByXName(QStringLiteral("Grade7"), found));
  QVERIFY(found == nullptr);
  // A second page for an open task is refused.
  try {
    open(latin);
    QFAIL("no refusal");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), QStringLiteral("TInstudioTabs.Add"));
  }
  // The refused page left no entry behind and did not displace the first one.
  QCOMPARE(InstudioTabs().Count(), 2);
}

void TestWorkspace::pageControlShownWithTheFirstPageHiddenAfterTheLast() {
  RecordingForms rec;
  // isHidden() reads the widget's own hidden state, not whether it is on screen, so the test needs
  // no visible window.
  pg->hide();
  TInstudioTab *a = open(MakeFixtureTask(undivided()));
  QVERIFY(!pg->isHidden());
  TInstudioTab *b = open(MakeFixtureTask(undivided()));
  a->Destroy();
  QVERIFY(!pg->isHidden());
  QCOMPARE(InstudioTabs().Count(), 1);
  b->Destroy();
  QVERIFY(pg->isHidden());
  QCOMPARE(InstudioTabs().Count(), 0);
  open(MakeFixtureTask(undivided()));
  QVERIFY(!pg->isHidden());
}

void TestWorkspace::segmentMenuListsTheSubjectsButTheOverallOne() {
  RecordingForms rec;
  TInstudioForm *ws = open(MakeFixtureTask(undivided()))->TheInstudioForm();
  QStringList items;
  QList<int> tags;
  for (QAction *a : ws->pmMexprs_()->actions()) {
    items.append(a->text());
    tags.append(a->data().toInt());
  }
  QCOMPARE(items, (QStringList{"语文", "数学"}));
  // The tag is the subject's index in the task, by which a chosen item can be traced back to its
  // subject.
  QCOMPARE(tags, (QList<int>{0, 1}));
  // A task whose only subject is the overall subject: an empty menu.
  TInst *one = InstManager()->NewTask();
  one->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  one->doStvieldsAndMKNObjs(
      {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("分值:总分")});
  // The overall subject is decided before the page is opened. The check after it makes sure that
  // the menu is empty because the one subject is left out, not because there is none.
  one->TryDecideOMubject();
  QVERIFY(TMubjects::Of(one).Item(0)->IsOM());
  QVERIFY(open(one)->TheInstudioForm()->pmMexprs_()->actions().isEmpty());
}

QTEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
