// The manual class-move dialog, worked through its boxes, buttons and list as the operator
// works it: the refusals in their order, the class boxes that refuse a choice and show the
// previous class again, the swap-back counts the class sizes allow, the suggestions
// (computed under the strip, 100 to a page, the best preselected), a move with the
// workspace told through hook 5, and the presets checked again.

#include "engine/evo.h"
#include "engine/taskplacement.h"
#include "engine/tiaobanroxlist.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/dialogs/classmove.h"
#include "ui/dialogs/stuselects.h"
#include "ui/widgets/modal.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/movechecks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

struct Hook5 {
  TBan *BanA, *BanB;
  QList<TStudent *> stusA, stusB;
};

// A view form that records hook 5.
class MoveRecordingForm : public Tfacetabfm {
public:
  MoveRecordingForm(TInst *inst, Tfacetab *tab, TInstudioForm *form, QList<Hook5> &log)
      : Tfacetabfm(inst, tab, form), m_log(log) {}
  void DoAfter已决学生调班(TBan *a, TBan *b, const QList<TStudent *> &sa,
                           const QList<TStudent *> &sb) override {
    if (Facetab()->TabKind() == TfacetabKind::iatk全体总表)
      m_log.append({a, b, sa, sb});
  }

private:
  QList<Hook5> &m_log;
};

// Ticks the students with these sequence numbers in the picker and presses "确定".
ModalHook pickAndOk(const QList<TStudent *> &students) {
  return [students](QDialog &d) {
    auto &f = dynamic_cast<TfmStuSelects &>(d);
    for (const TStudent *s : students)
      f.SetRowChecked(int(f.ListedTexts().indexOf(s->SN1Xingming())), true);
    f.btnOK->click();
    return int(QDialog::Rejected);
  };
}

// Students of ban free to go anywhere (no preset, no bundle), in class order.
QList<TStudent *> freeStudentsOf(const TBan *ban, int count) {
  QList<TStudent *> out;
  for (TStudent *s : ban->SettledStudents)
    if (!s->预涉Haved() && !s->Kun && CandidateBansOf(s).size() == ban->Inst()->TrackCount &&
        out.size() < count)
      out.append(s);
  return out;
}

// The dialog is worked as the operator works it: a class chosen in a box (the box's
// "activated"), the buttons clicked, a suggestion clicked in the list.
void choose(QComboBox *box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// The picker of the students to move or of the swap-back students: its side button.
void pick(TStuArrayEdit *edit) {
  edit->button()->click();
}

// A click on the suggestion in row of the list (the dialog shown, so that the row has its
// place).
void clickSuggestion(ClassMoveDialog &d, int row) {
  if (!d.isVisible())
    d.show();
  QListWidgetItem *item = d.lv->item(row);
  d.lv->scrollToItem(item);
  QTest::mouseClick(d.lv->viewport(), Qt::LeftButton, {}, d.lv->visualItemRect(item).center());
}

using Dialog = std::unique_ptr<ClassMoveDialog>;

} // namespace

class TestDialogsMove : public QObject {
  Q_OBJECT
private slots:
  void cleanup() {
    pg.reset();
    ModelShutdown();
  }
  void freeModeRefusalsInOrder();
  void classBoxesRefuseAndRevert();
  void swapBackCountsBySize_data();
  void swapBackCountsBySize();
  void suggestionPages();
  void largeListAsksFirst();
  void oneMoveExecuteTellsTheWorkspace();
  void moveFromAClassTab();
  void freeModeResetsAfterAMove();
  void presetsCheckedAgain();

private:
  TInstudioForm *openWorkspace(TInst *inst) {
    pg = std::make_unique<QTabWidget>();
    return (new TInstudioTab(inst, pg.get()))->TheInstudioForm();
  }
  std::unique_ptr<QTabWidget> pg;
};

void TestDialogsMove::freeModeRefusalsInOrder() {
  TInst *inst = MakeFixtureTask();
  ScriptedPrompter p;
  Dialog d(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  QVERIFY(!d->DoOnce());
  QCOMPARE(d->btnClose->text(), QStringLiteral("关闭"));
  QVERIFY(d->edBan1->isEnabled() && d->edBan2->isEnabled() && d->edStuArray1->isEnabled());
  QCOMPARE(d->edBan1->count(), 4);
  QCOMPARE(d->edBan1->currentIndex(), -1);
  QCOMPARE(d->edStuArray2->text(), QStringLiteral("===不作回调==="));
  // The same order for "执行" and for the suggestions.
  for (QPushButton *ClassMoveDialog::*press :
       {&ClassMoveDialog::BtnDo, &ClassMoveDialog::btnRoxList}) {
    Dialog f(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
    p.clear();
    ((*f).*press)->click();
    choose(f->edBan1, 0);
    ((*f).*press)->click();
    {
      ModalHookScope hook(pickAndOk(freeStudentsOf(inst->Bans()->Item(0), 2)));
      pick(f->edStuArray1);
    }
    ((*f).*press)->click();
    QCOMPARE(p.shown().size(), 3);
    QCOMPARE(p.shown()[0].text, QStringLiteral("请确定调出班级"));
    QCOMPARE(p.shown()[1].text, QStringLiteral("请确定需要调整的学生"));
    QCOMPARE(p.shown()[2].text, QStringLiteral("请确定目标班级"));
    for (const ShownPrompt &s : p.shown()) {
      QCOMPARE(s.caption, QStringLiteral("提示"));
      QCOMPARE(s.icon, PromptIcon::Information);
    }
    QVERIFY(f->RoxList() == nullptr);
  }
  // The pickers need their classes first (a double-click on the text counts as the side
  // button).
  p.clear();
  d->show();
  QTest::mouseDClick(d->edStuArray1->edit(), Qt::LeftButton);
  pick(d->edStuArray2);
  choose(d->edBan1, 0);
  pick(d->edStuArray2);
  QCOMPARE(p.shown().size(), 3);
  QCOMPARE(p.shown()[0].text, QStringLiteral("请先确定当前调出班级！"));
  QCOMPARE(p.shown()[1].text, QStringLiteral("请确定调出班级！"));
  QCOMPARE(p.shown()[2].text, QStringLiteral("请确定目标班级！"));
  // A source that is its own target (preselected so): an error.
  TBan *b = inst->Bans()->Item(2);
  Dialog same(new ClassMoveDialog(nullptr, b, b, freeStudentsOf(b, 1)));
  p.clear();
  same->BtnDo->click();
  same->btnRoxList->click();
  QCOMPARE(p.shown().size(), 2);
  for (const ShownPrompt &s : p.shown()) {
    QCOMPARE(s.text, QStringLiteral("调出班级和目标班级不能相同！"));
    QCOMPARE(s.icon, PromptIcon::Error);
  }
}

void TestDialogsMove::classBoxesRefuseAndRevert() {
  TInst *inst = MakeFixtureTask();
  ScriptedPrompter p;
  Dialog d(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  choose(d->edBan1, 0);
  // The target may not be the source: the box shows the previous target (none) again.
  choose(d->edBan2, 0);
  QCOMPARE(p.lastText(), QStringLiteral("调出班级不能与目标班级相同！"));
  QCOMPARE(d->edBan2->currentIndex(), -1);
  QVERIFY(d->Ban2() == nullptr);
  choose(d->edBan2, 1);
  QCOMPARE(d->Ban2(), inst->Bans()->Item(1));
  choose(d->edBan1, 1);
  QCOMPARE(p.lastText(), QStringLiteral("调出班级不能与目标班级相同！"));
  QCOMPARE(d->edBan1->currentIndex(), 0);
  QCOMPARE(d->Ban1(), inst->Bans()->Item(0));
  // The wheel never changes a class.
  QWheelEvent wheel(QPointF(5, 5), d->edBan1->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(d->edBan1, &wheel);
  QCOMPARE(d->edBan1->currentIndex(), 0);

  // Student 2 ("-2班") to move: 2班 is no target for it.
  TStudent *minus2 = inst->Students().GetBySN1(2);
  TBan *home = minus2->SettledBan;
  Dialog e(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  choose(e->edBan1, home->Index());
  {
    ModalHookScope hook(pickAndOk({minus2}));
    pick(e->edStuArray1);
  }
  QCOMPARE(e->StuArray1(), QList<TStudent *>{minus2});
  p.clear();
  choose(e->edBan2, 1);
  QCOMPARE(p.lastText(), QStringLiteral("目标班级与调出学生不匹配！"));
  QCOMPARE(e->edBan2->currentIndex(), -1);
  // A swap-back student that may not go to a new source.
  TBan *target = inst->Bans()->Item(home->Index() == 2 ? 3 : 2);
  choose(e->edBan2, target->Index());
  QVERIFY(p.shown().size() == 1);
  {
    ModalHookScope hook(pickAndOk(freeStudentsOf(target, 1)));
    pick(e->edStuArray2);
  }
  QCOMPARE(e->StuArray2().size(), 1);
  TStudent *back = e->StuArray2().first();
  back->KwingShortListClear();
  back->预涉BanAdd(inst->Bans()->Item(1), -1);
  back->KwingShortListGet();
  choose(e->edBan1, 1);
  QCOMPARE(p.lastText(), QStringLiteral("调出班级与回调学生不匹配！"));
  QCOMPARE(e->Ban1(), home);
  QCOMPARE(e->edBan1->currentIndex(), home->Index());
}

void TestDialogsMove::swapBackCountsBySize_data() {
  QTest::addColumn<int>("swapBack");
  QTest::addColumn<bool>("allowed");
  QTest::newRow("1") << 1 << false;
  QTest::newRow("2") << 2 << true;
  QTest::newRow("3") << 3 << true;
  QTest::newRow("4") << 4 << true;
}

void TestDialogsMove::swapBackCountsBySize() {
  QFETCH(int, swapBack);
  QFETCH(bool, allowed);
  FixtureTaskOptions o;
  o.students = 164; // 41 a class
  TInst *inst = MakeFixtureTask(o);
  TBan *small = inst->Bans()->Item(0), *big = inst->Bans()->Item(1);
  MoveStudents(freeStudentsOf(small, 1), big, true);
  QCOMPARE(small->SettledStudents.size(), 40);
  QCOMPARE(big->SettledStudents.size(), 42);
  ScriptedPrompter p;
  Dialog d(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  choose(d->edBan1, 0);
  choose(d->edBan2, 1);
  const QList<TStudent *> out = freeStudentsOf(small, 2), back = freeStudentsOf(big, swapBack);
  {
    ModalHookScope hook(pickAndOk(out));
    pick(d->edStuArray1);
  }
  {
    ModalHookScope hook(pickAndOk(back));
    pick(d->edStuArray2);
  }
  QCOMPARE(d->StuArray2(), back);
  p.clear();
  d->BtnDo->click();
  QCOMPARE(p.shown().size(), 1);
  if (!allowed) {
    QCOMPARE(p.shown()[0].text, QStringLiteral("回调人数不合要求！"));
    QCOMPARE(p.shown()[0].icon, PromptIcon::Error);
    QCOMPARE(small->SettledStudents.size(), 40);
    return;
  }
  QCOMPARE(p.shown()[0].text, QStringLiteral("执行调班成功！"));
  QCOMPARE(small->SettledStudents.size(), 40 - 2 + swapBack);
  for (const TStudent *s : out)
    QCOMPARE(s->SettledBan, big);
  for (const TStudent *s : back)
    QCOMPARE(s->SettledBan, small);
}

void TestDialogsMove::suggestionPages() {
  FixtureTaskOptions o;
  o.classes = 5; // 24 a class
  TInst *inst = MakeFixtureTask(o);
  TBan *source = inst->Bans()->Item(1), *target = inst->Bans()->Item(2);
  const double before = inst->ObjEV()->Evaluation();
  ScriptedPrompter p;
  Dialog d(new ClassMoveDialog(nullptr, source, target, freeStudentsOf(source, 2)));
  QVERIFY(d->DoOnce());
  QCOMPARE(d->btnClose->text(), QStringLiteral("取消"));
  QVERIFY(!d->edBan1->isEnabled() && !d->edBan2->isEnabled() && !d->edStuArray1->isEnabled());
  // Computed as the dialog opens.
  QVERIFY(d->RoxList() != nullptr);
  const int n = d->RoxList()->Count();
  QVERIFY2(n > 200 && n <= 300, qPrintable(QString::number(n)));
  QCOMPARE(d->PageCount(), 3);
  QVERIFY(!d->pnlNav->isHidden());
  QVERIFY(d->btnRoxList->isHidden());
  QCOMPARE(d->PageCurrent(), 0);
  QCOMPARE(d->lv->count(), 100);
  // The best preselected; the captions by their sizes.
  QCOMPARE(d->StuArray2(), d->RoxList()->Item(0)->Side1);
  QCOMPARE(d->lv->item(0)->text(), RoxCaption(d->RoxList()->Item(0)->Side1));
  QVERIFY(d->lv->item(0)->text().startsWith(QStringLiteral("【")));
  QCOMPARE(RoxCaption({}), QStringLiteral("===不作回调==="));
  QCOMPARE(RoxCaption({inst->Students().GetBySN1(7)}), inst->Students().GetBySN1(7)->SN1Xingming());
  // Pages.
  d->btnPrior->click();
  QCOMPARE(d->PageCurrent(), 0);
  d->btnNext->click();
  d->btnNext->click();
  QCOMPARE(d->PageCurrent(), 2);
  QCOMPARE(d->lv->count(), n - 200);
  d->btnNext->click();
  QCOMPARE(d->PageCurrent(), 2);
  d->btnFirst->click();
  QCOMPARE(d->PageCurrent(), 0);
  d->btnLast->click();
  QCOMPARE(d->PageCurrent(), 2);
  d->btnPrior->click();
  QCOMPARE(d->PageCurrent(), 1);
  d->btnLast->click();
  // A click takes the entry's swap-back students.
  clickSuggestion(*d, 3);
  QCOMPARE(d->StuArray2(), d->RoxList()->Item(203)->Side1);
  QCOMPARE(d->edStuArray2->text(), StudentsToSN1XingmingText(d->StuArray2()));
  QVERIFY(p.shown().isEmpty());
  // Closing without a move leaves the division and its evaluation as they were.
  d.reset();
  QCOMPARE(inst->ObjEV()->Evaluation(), before);

  // A new source empties the list, the students to move and shows the button again.
  Dialog f(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  choose(f->edBan1, 1);
  choose(f->edBan2, 2);
  {
    ModalHookScope hook(pickAndOk(freeStudentsOf(source, 1)));
    pick(f->edStuArray1);
  }
  f->btnRoxList->click();
  QVERIFY(f->RoxList() != nullptr);
  QVERIFY(f->pnlNav->isHidden()); // one page
  const QList<TStudent *> best = f->StuArray2();
  QCOMPARE(best.size(), 1);
  choose(f->edBan1, 0);
  QVERIFY(f->RoxList() == nullptr);
  QCOMPARE(f->lv->count(), 0);
  QVERIFY(f->StuArray1().isEmpty());
  QVERIFY(f->edStuArray1->text().isEmpty());
  QVERIFY(!f->btnRoxList->isHidden() && f->btnRoxList->isEnabled());
  QCOMPARE(f->StuArray2(), best); // the swap-back choice outlives the list
}

void TestDialogsMove::largeListAsksFirst() {
  TInst *inst = MakeFixtureTask();
  TBan *source = inst->Bans()->Item(1), *target = inst->Bans()->Item(2);
  const QList<TStudent *> eight = freeStudentsOf(source, 8);
  QVERIFY(!ExchangeSetsWithinLimit(source, target, 8));
  ScriptedPrompter p;
  // Not computed when the dialog opens; asked first when asked for.
  Dialog d(new ClassMoveDialog(nullptr, source, target, eight));
  QVERIFY(d->RoxList() == nullptr);
  QVERIFY(p.shown().isEmpty());
  p.answer(PromptAnswer::No);
  d->btnRoxList->click();
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("系统分析时间可能较长，是否继续？"));
  QCOMPARE(p.shown()[0].buttons, PromptButtons::YesNo);
  QVERIFY(d->RoxList() == nullptr);
  QVERIFY(!d->btnRoxList->isHidden());
}

void TestDialogsMove::oneMoveExecuteTellsTheWorkspace() {
  QList<Hook5> hooks;
  Tfacetab::FormFactory = [&hooks](TInst *inst, Tfacetab *tab, TInstudioForm *form, TfacetabKind,
                                   TBan *) {
    return new MoveRecordingForm(inst, tab, form, hooks);
  };
  const auto restore = qScopeGuard([] { Tfacetab::FormFactory = nullptr; });
  TInst *inst = MakeFixtureTask();
  TInstudioForm *ws = openWorkspace(inst);
  TBan *source = inst->Bans()->Item(0), *target = inst->Bans()->Item(3);
  const QList<TStudent *> out = freeStudentsOf(source, 1);
  ScriptedPrompter p;
  QList<TStudent *> preselected;
  // "调整到" of the all-students tab: the workspace's entry opens this dialog.
  ModalHookScope hook([&](QDialog &dlg) {
    auto &d = dynamic_cast<ClassMoveDialog &>(dlg);
    preselected = d.StuArray2();
    d.BtnDo->click();
    return int(QDialog::Rejected);
  });
  StartManualMove(ws, out, target, true);
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("执行调班成功！"));
  QCOMPARE(p.shown()[0].icon, PromptIcon::Information);
  QCOMPARE(preselected.size(), 1);
  QCOMPARE(hooks.size(), 1);
  QCOMPARE(hooks[0].BanA, source);
  QCOMPARE(hooks[0].BanB, target);
  QCOMPARE(hooks[0].stusA, out);
  QCOMPARE(hooks[0].stusB, preselected);
  QCOMPARE(out[0]->SettledBan, target);
  QCOMPARE(preselected[0]->SettledBan, source);
  // The direct routine gives the swap-back students of the move.
  const QList<TStudent *> again = freeStudentsOf(source, 1);
  QList<TStudent *> swapBack;
  QVERIFY(Open调班DialogFor(ws, source, target, swapBack, again));
  QCOMPARE(swapBack, hooks.last().stusB);
}

void TestDialogsMove::moveFromAClassTab() {
  TInst *inst = MakeFixtureTask();
  openWorkspace(inst);
  TBan *source = inst->Bans()->Item(1), *target = inst->Bans()->Item(0);
  const QList<TStudent *> two = freeStudentsOf(source, 2);
  ScriptedPrompter p;
  QList<TStudent *> swapBack;
  bool cancelled = false;
  // Cancel first: nothing moves.
  {
    ModalHookScope hook([&](QDialog &dlg) {
      auto &d = dynamic_cast<ClassMoveDialog &>(dlg);
      cancelled = d.RoxList() == nullptr && d.edBan2->isEnabled();
      d.btnClose->click();
      return int(QDialog::Accepted);
    });
    QVERIFY(!Open调班DialogFor(nullptr, source, nullptr, swapBack, two));
  }
  QVERIFY(cancelled);
  QCOMPARE(two[0]->SettledBan, source);
  // Then a target, the suggestions, the third entry, "执行".
  QList<TStudent *> chosen;
  ModalHookScope hook([&](QDialog &dlg) {
    auto &d = dynamic_cast<ClassMoveDialog &>(dlg);
    choose(d.edBan2, 0);
    d.btnRoxList->click();
    clickSuggestion(d, 2);
    chosen = d.StuArray2();
    d.BtnDo->click();
    return int(QDialog::Rejected);
  });
  QVERIFY(Open调班DialogFor(nullptr, source, nullptr, swapBack, two));
  QCOMPARE(swapBack, chosen);
  QCOMPARE(chosen.size(), 2);
  for (const TStudent *s : two)
    QCOMPARE(s->SettledBan, target);
  for (const TStudent *s : chosen)
    QCOMPARE(s->SettledBan, source);
}

void TestDialogsMove::freeModeResetsAfterAMove() {
  TInst *inst = MakeFixtureTask();
  TBan *source = inst->Bans()->Item(2), *target = inst->Bans()->Item(3);
  ScriptedPrompter p;
  Dialog d(new ClassMoveDialog(nullptr, nullptr, nullptr, {}));
  choose(d->edBan1, 2);
  choose(d->edBan2, 3);
  const QList<TStudent *> out = freeStudentsOf(source, 1);
  {
    ModalHookScope hook(pickAndOk(out));
    pick(d->edStuArray1);
  }
  d->btnRoxList->click();
  QVERIFY(d->RoxList() != nullptr);
  d->show();
  d->BtnDo->click();
  QCOMPARE(p.lastText(), QStringLiteral("执行调班成功！"));
  QCOMPARE(out[0]->SettledBan, target);
  QVERIFY(d->isVisible());
  QVERIFY(d->RoxList() == nullptr);
  QVERIFY(d->Ban1() == nullptr && d->Ban2() == nullptr);
  QCOMPARE(d->edBan1->currentIndex(), -1);
  QCOMPARE(d->edBan2->currentIndex(), -1);
  QVERIFY(d->StuArray1().isEmpty() && d->StuArray2().isEmpty());
  QCOMPARE(d->edStuArray2->text(), QStringLiteral("===不作回调==="));
  // The clear buttons.
  choose(d->edBan1, 0);
  {
    ModalHookScope hook(pickAndOk(freeStudentsOf(inst->Bans()->Item(0), 1)));
    pick(d->edStuArray1);
  }
  QCOMPARE(d->StuArray1().size(), 1);
  d->edStuArray1->clearButton()->click();
  QVERIFY(d->StuArray1().isEmpty());
}

void TestDialogsMove::presetsCheckedAgain() {
  TInst *inst = MakeFixtureTask();
  ScriptedPrompter p;
  // A preselected target a student to move may not go to: refused as the dialog opens; the
  // operator chooses another.
  TStudent *minus2 = inst->Students().GetBySN1(2);
  TBan *source = minus2->SettledBan, *banned = inst->Bans()->Item(1);
  Dialog d(new ClassMoveDialog(nullptr, source, banned, {minus2}));
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("目标班级与调出学生不匹配！"));
  QVERIFY(d->Ban2() == nullptr);
  QVERIFY(d->edBan2->isEnabled());
  QCOMPARE(d->edBan2->currentIndex(), -1);
  QVERIFY(d->RoxList() == nullptr);
  p.clear();
  d->BtnDo->click();
  QCOMPARE(p.lastText(), QStringLiteral("请确定目标班级"));
  QCOMPARE(minus2->SettledBan, source);

  // "执行" checks again: presets that changed under the dialog stop the move.
  TBan *target = inst->Bans()->Item(source->Index() == 3 ? 2 : 3);
  const QList<TStudent *> back = freeStudentsOf(target, 1);
  Dialog e(new ClassMoveDialog(nullptr, source, target, {minus2}));
  e->edStuArray2->clearButton()->click();
  {
    ModalHookScope hook(pickAndOk(back));
    pick(e->edStuArray2);
  }
  QCOMPARE(e->StuArray2(), back);
  back[0]->KwingShortListClear();
  back[0]->预涉BanAdd(source, -1);
  back[0]->KwingShortListGet();
  p.clear();
  e->BtnDo->click();
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.shown()[0].text, QStringLiteral("调出班级与回调学生不匹配！"));
  QCOMPARE(p.shown()[0].icon, PromptIcon::Error);
  QCOMPARE(minus2->SettledBan, source);
  QCOMPARE(back[0]->SettledBan, target);
  minus2->KwingShortListClear();
  minus2->预涉BanAdd(target, -1);
  minus2->KwingShortListGet();
  e->BtnDo->click();
  QCOMPARE(p.lastText(), QStringLiteral("目标班级与调出学生不匹配！"));
  QCOMPARE(minus2->SettledBan, source);
}

QTEST_MAIN(TestDialogsMove)
#include "test_dialogs_move.moc"
