// The segment list and its two item editors: the result guard before a change, the
// refusals of a single and of a batch enable, the order of hook 7 and the removal, the
// result columns, the locked list, new, edited and browsed items; the editors' checks,
// titles, number boxes, basis and direction.

#include "engine/divisionops.h"
#include "model/execinfo.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "service/clientuser.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/dialogs/fmmexpeditors.h"
#include "ui/dialogs/fmmexps.h"
#include "ui/dialogs/resultguard.h"
#include "ui/widgets/modal.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/viewforms.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A bound's box ticked or unticked as the operator does it (the box's "clicked").
void tickBound(QGroupBox *box, bool on) {
  // setChecked raises toggled but not clicked, so the signal of a real click has to be emitted by
  // hand.
  box->setChecked(on);
  emit box->clicked(on);
}

const int kTotal = 2; // 总分, the ordering subject: high family (enabled), low family, 优秀

// Without a division there is no result to lose, so changes to the items go through without the
// result guard.
FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

// The main window's result guard as the run commands build it: the engine's question, the
// page told, the result cleared.
struct ClearHook {
  // Counts how often the guard was called, whether the answer was yes or no, so a test can tell
  // "not asked" from "asked and refused".
  int calls = 0;
  // The guard stays installed as long as this object lives. It captures this, so the struct must
  // stay where it was created.
  ClearStudentResultFirstScope scope{[this] {
    ++calls;
    // A no returns before anything is touched, and the false tells the caller to drop its change.
    if (!ConfirmClearStudentDivision())
      return false;
    // The page hears of it before the result is cleared, so it can still see the result. There may
    // be no active page, and then only the clearing is done.
    if (TInstudioTab *page = MEXPsActivePage())
      page->DoBefore_ud生抽();
    ClearStudentDivisionResult();
    return true;
  }};
};

// A result form that logs hooks 6 and 7 and lets a test look at the task when they come.
class RecordingRet : public Tfacetabfm {
public:
  RecordingRet(TInst *inst, Tfacetab *tab, TInstudioForm *form, QStringList &log,
               std::function<void(int)> &probe)
      : Tfacetabfm(inst, tab, form), m_log(log), m_probe(probe) {}
  // The two hooks sit on opposite sides of the change: 6 comes after an item was enabled, 7 before
  // it is disabled, while it is still complete.
  void DoAfterMexprEnable计数FacadeItem(TMubject *m, PMexpInfo e) override { note(6, m, e); }
  void DoBeforeMexprDisable计数FacadeItem(TMubject *m, PMexpInfo e) override { note(7, m, e); }

private:
  void note(int hook, TMubject *m, PMexpInfo e) {
    // Gives "6:总分:丙" for item 丙 of the subject 总分. The two names are filled in by one call, so a
    // percent sign in the first is not taken for a place marker.
    m_log.append(u"%1:%2:%3"_s.arg(hook).arg(m->Name, e->CalcTitle()));
    // The probe is optional, and calling an empty std::function would throw.
    if (m_probe)
      m_probe(hook);
  }
  QStringList &m_log;
  std::function<void(int)> &m_probe;
};

struct RecordingForms {
  QStringList log;
  std::function<void(int)> probe;
  RecordingForms() {
    // The factory is asked for each view form when a page is built, so this object has to exist
    // before the page is opened.
    Tfacetab::FormFactory = [this](TInst *inst, Tfacetab *tab, TInstudioForm *form,
                                   TfacetabKind kind, TBan *ban) -> Tfacetabfm * {
      // Only the result form is replaced. The others are made by the usual routine, which keeps
      // the page complete.
      if (kind == TfacetabKind::iatkRet)
        return new RecordingRet(inst, tab, form, log, probe);
      return CreateViewForm(inst, tab, form, kind, ban);
    };
  }
  // The factory is shared by all pages and captures this object, so it is taken out before the
  // object goes.
  ~RecordingForms() { Tfacetab::FormFactory = nullptr; }
};

TMubject *subject(TInst *inst, int i = kTotal) {
  return TMubjects::Of(inst).Item(i);
}

// A user-defined item added to the subject's list as the list dialog adds one (disabled,
// the guide told).
PMexpInfo addUserItem(TMubject *m, const QString &title, double l, double r,
                      TPVStyle pv = TPVStyle::pvs计数) {
  // Starts from the subject's own defaults for a new item. A limit of -1 means not set, so passing
  // -1 twice gives an incomplete item.
  TMexpInfo info = m->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.SpecifiedTitle = title;
  info.Interval.lLimit = l;
  info.Interval.rLimit = r;
  info.PVStyle = pv;
  // Returns the item as the list holds it, so tests can compare the pointer and watch its state
  // change.
  PMexpInfo item = m->Mexpr->AddFacadeItem(info, false);
  // Told after the adding, because the guide is given the item's index in the list and keeps an
  // entry for disabled items too.
  CurrentRetColGuide()
      ->BlockOf(m->Mexpr.get())
      ->DoAfterAddFacadeItem(m->Mexpr->IndexOfFacade(item), *item);
  return item;
}

bool tick(TfmMEXPs &dlg, int row, bool on) {
  // Goes through the model as a click on the check box does. The result is false when the change
  // was refused, which many tests check.
  return dlg.lvModel->setData(dlg.lvModel->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                              Qt::CheckStateRole);
}

void selectRows(TfmMEXPs &dlg, const QList<int> &rows) {
  // Cleared first so that rows of an earlier call do not stay selected. Whole rows are selected
  // because the list has more than one column.
  dlg.lv->selectionModel()->clearSelection();
  for (int r : rows)
    dlg.lv->selectionModel()->select(dlg.lvModel->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList texts(const QList<ShownPrompt> &shown) {
  QStringList out;
  for (const ShownPrompt &p : shown)
    out.append(p.text);
  return out;
}

// Collects the captions in column order, so comparing two such lists also finds a column that came
// back in the wrong place.
QStringList captions(const GridModel &m) {
  QStringList out;
  for (int c = 0; c < m.columnCount(); ++c)
    out.append(m.column(c).caption());
  return out;
}

// Types text into a number box as the operator does: enter, type, leave.
void typeInto(SegmentNumberBox *box, const QString &text) {
  // Calling enter and leave directly needs no focus and no visible window. On leaving, the box
  // turns the typed text into the limit and shows it in its resting form.
  box->enter();
  box->edit()->setText(text);
  box->leave();
}

// Fills the range editor: a limited side for each value >= 0 (marks), nothing else.
void fillRange(TfmMexpUserDefined &e, double l, double r) {
  // A negative value leaves the side untouched. The side is ticked before the typing because an
  // unticked side hides its number box.
  if (l >= 0) {
    tickBound(e.gbL, true);
    typeInto(e.LBox, QString::number(l));
  }
  if (r >= 0) {
    tickBound(e.gbR, true);
    typeInto(e.RBox, QString::number(r));
  }
}

} // namespace

class TestDialogsSegments : public QObject {
  Q_OBJECT
private slots:
  // A new tab widget for every test and data row, to hold the pages that open() makes.
  void init() { pg = std::make_unique<QTabWidget>(); }
  void cleanup() {
    // The pages refer to the task, so they have to go before the model is shut down.
    pg.reset();
    ModelShutdown();
  }
  void layoutAndTexts();
  void withoutResultNothingIsAsked();
  void withResultAnUntickAsksAndNoKeepsEverything();
  void tickRefusalsComeBeforeTheResultGuard();
  void batchEnableReportsFailuresFromTheLastRow();
  void batchEnableStopsWhenTheResultIsKept();
  void batchDisable();
  void deleteRaisesHook7BeforeTheRemoval();
  void resultColumnsFollowEnableDisableAndDelete();
  void clearAsksOnlyForAnEnabledUserItem();
  void lockedListCanOnlyBeClosed();
  void newItemIsAppendedUnticked();
  void doubleClickAndEditOpenTheRightEditor();

  void rangeChecks_data();
  void rangeChecks();
  void titles_data();
  void titles();
  void numberBoxes_data();
  void numberBoxes();
  void basisChoiceEmptiesBothLimits();
  void automaticTitleFollowsTheRange();
  void preDefinedEditor();
  void balanceModeOnlyForTheAdministrator();

private:
  TInstudioTab *open(TInst *inst) { return new TInstudioTab(inst, pg.get()); }
  std::unique_ptr<QTabWidget> pg;
};

void TestDialogsSegments::layoutAndTexts() {
  TInst *inst = MakeFixtureTask(undivided());
  TfmMEXPs total(nullptr, subject(inst));
  QCOMPARE(total.windowTitle(), u"全程梯度均衡"_s);
  QCOMPARE(total.lbTitle->text(), u"【分段均衡】"_s);
  // The active subject is a global that follows the newest list dialog. The nested dialog below
  // takes it over and gives it back when it closes.
  QCOMPARE(MEXPsMubject(), subject(inst));
  QCOMPARE(total.lvModel->columnCount(), 2);
  QCOMPARE(total.lvModel->rowCount(), 3);
  QCOMPARE(total.lvModel->index(0, 0).data().toString(), u"高优方向自动均衡"_s);
  // A family has no range of its own, so the second column shows dashes instead of limits.
  QCOMPARE(total.lvModel->index(0, 1).data().toString(), u"---------"_s);
  QCOMPARE(total.lvModel->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  QCOMPARE(total.lvModel->index(2, 0).data().toString(), u"优秀"_s);
  // The backslash keeps the two question marks and the parenthesis from being read as a trigraph.
  // The text itself has no backslash.
  QCOMPARE(total.lvModel->index(2, 1).data().toString(), u"?\?(双击设置)"_s);
  QCOMPARE(total.lvModel->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QCOMPARE(total.BtnDels->toolTip(), u"删除自定义项"_s);
  {
    TfmMEXPs chinese(nullptr, subject(inst, 0));
    QCOMPARE(chinese.lbTitle->text(), u"【分段均衡(语文)】"_s);
  }
  QCOMPARE(MEXPsMubject(), subject(inst)); // the outer list's subject again
  // The administrator sees the balance mode.
  ClientUser().Template = u"Admin"_s;
  // Built after the user was changed. The list opened before it had two columns.
  TfmMEXPs admin(nullptr, subject(inst));
  QCOMPARE(admin.lvModel->columnCount(), 3);
  QCOMPARE(admin.lvModel->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"均衡模式"_s);
  QCOMPARE(admin.lvModel->index(0, 2).data().toString(), u"逐段"_s);
  QCOMPARE(admin.lvModel->index(2, 2).data().toString(), u"常规"_s);
}

void TestDialogsSegments::withoutResultNothingIsAsked() {
  TInst *inst = MakeFixtureTask(undivided());
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  // The family in row 0 is the only enabled item, so this count is its share and has to drop to 0
  // when it is unticked.
  const int published = m->Mexpr->PublishedMexparaCount;
  QVERIFY(published > 0);
  TfmMEXPs dlg(nullptr, m);
  QVERIFY(tick(dlg, 0, false));
  QVERIFY(!m->Mexpr->FacadeItem(0)->Enabled);
  QCOMPARE(m->Mexpr->PublishedMexparaCount, 0);
  QVERIFY(tick(dlg, 0, true));
  QVERIFY(m->Mexpr->FacadeItem(0)->Enabled);
  // The same number as before, so enabling again rebuilds the family in full.
  QCOMPARE(m->Mexpr->PublishedMexparaCount, published);
  // With no result the guard is not even called, which is stricter than finding no prompt.
  QCOMPARE(clear.calls, 0);
  QVERIFY(prompts.shown().isEmpty());
}

void TestDialogsSegments::withResultAnUntickAsksAndNoKeepsEverything() {
  TInst *inst = MakeFixtureTask();
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  const int published = m->Mexpr->PublishedMexparaCount;
  TfmMEXPs dlg(nullptr, m);
  // Answers are queued before the action that asks, since the question comes up inside the call to
  // tick.
  prompts.answer(PromptAnswer::Cancel);
  // The refusal has to reach the view as false, and the box, the item, the published parameters
  // and the result must all be as before.
  QVERIFY(!tick(dlg, 0, false));
  QCOMPARE(clear.calls, 1);
  QCOMPARE(prompts.shown().size(), 1);
  QCOMPARE(prompts.shown()[0].buttons, PromptButtons::OkCancel);
  QVERIFY(m->Mexpr->FacadeItem(0)->Enabled);
  QCOMPARE(dlg.lvModel->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  QCOMPARE(m->Mexpr->PublishedMexparaCount, published);
  QVERIFY(inst->生Execinfo.Executed);
  // Yes clears the result, then the item goes.
  prompts.answer(PromptAnswer::Ok);
  QVERIFY(tick(dlg, 0, false));
  // The result is cleared before the item is disabled, so no result is left that was worked out
  // with an item no longer in force.
  QVERIFY(!inst->生Execinfo.Executed);
  QVERIFY(!m->Mexpr->FacadeItem(0)->Enabled);
  QCOMPARE(m->Mexpr->PublishedMexparaCount, 0);
  // Without a result the next change asks nothing.
  QVERIFY(tick(dlg, 0, true));
  // One call for the cancel and one for the yes. The third change finds no result, so the count
  // stays.
  QCOMPARE(clear.calls, 2);
}

void TestDialogsSegments::tickRefusalsComeBeforeTheResultGuard() {
  TInst *inst = MakeFixtureTask();
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  // The subject starts with three items in rows 0 to 2, so items added by a test begin at row 3.
  addUserItem(m, u"甲"_s, -1, -1); // row 3: incomplete
  addUserItem(m, u"乙"_s, 0, 1);   // row 4: holds no mark
  TfmMEXPs dlg(nullptr, m);
  // The first item lacks its limits and the second has limits that cover no mark, so each meets
  // its own refusal text.
  QVERIFY(!tick(dlg, 3, true));
  QVERIFY(!tick(dlg, 4, true));
  QCOMPARE(texts(prompts.shown()),
           (QStringList{u"本项设置尚未完成，不能启用！"_s, u"无法启用该项，请检查设置！"_s}));
  QCOMPARE(prompts.shown()[0].caption, u"提示"_s);
  QCOMPARE(prompts.shown()[0].icon, PromptIcon::Information);
  // The checks on the item come first, so the operator is not asked to give up a result for a tick
  // that cannot succeed.
  QCOMPARE(clear.calls, 0);
  QVERIFY(inst->生Execinfo.Executed);
}

void TestDialogsSegments::batchEnableReportsFailuresFromTheLastRow() {
  TInst *inst = MakeFixtureTask(undivided());
  open(inst);
  ScriptedPrompter prompts;
  TMubject *m = subject(inst);
  // The first mark item carries the highest mark, so a range of 20 marks up to it is sure to hold
  // at least one mark.
  const double top = m->MarkItems.First()->Mark;
  addUserItem(m, u"甲"_s, -1, -1);                      // row 3
  addUserItem(m, u"乙"_s, 0, 1);                        // row 4
  PMexpInfo c = addUserItem(m, u"丙"_s, top - 20, top); // row 5
  const int published = m->Mexpr->PublishedMexparaCount;
  TfmMEXPs dlg(nullptr, m);
  selectRows(dlg, {0, 3, 4, 5}); // the enabled family is passed over
  dlg.btnEnable->click();
  // Rows that fail do not stop the others: 丙 is enabled although 甲 and 乙 in the same selection are
  // refused.
  QVERIFY(c->Enabled && c->ObjAsMexpara());
  QCOMPARE(dlg.lvModel->index(5, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  // Only 丙 adds a parameter. The family was enabled already and is not published a second time.
  QCOMPARE(m->Mexpr->PublishedMexparaCount, published + 1);
  QCOMPARE(prompts.shown().size(), 1);
  // All failures go into one prompt. The rows are worked through from the bottom, so 乙 in row 4 is
  // named before 甲 in row 3.
  QCOMPARE(prompts.lastText(), u"以下项目启用失败,请检查：\n【乙】项目无法启用！\n"
                               u"【甲】项目尚未完成设置,不能启用\n"_s);
  QCOMPARE(prompts.shown()[0].caption, u"警告"_s);
  QCOMPARE(prompts.shown()[0].icon, PromptIcon::Warning);
}

void TestDialogsSegments::batchEnableStopsWhenTheResultIsKept() {
  TInst *inst = MakeFixtureTask();
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  addUserItem(m, u"乙"_s, 0, 1);
  TfmMEXPs dlg(nullptr, m);
  // Nothing in the selection could be enabled: no question, only the report.
  selectRows(dlg, {3});
  dlg.btnEnable->click();
  // The batch first finds out whether any selected item can be enabled, and without one it has no
  // reason to touch the result.
  QCOMPARE(clear.calls, 0);
  QCOMPARE(prompts.lastText(), u"以下项目启用失败,请检查：\n【乙】项目无法启用！\n"_s);
  // The low family could: the result guard is asked and No stops everything.
  prompts.clear();
  prompts.answer(PromptAnswer::Cancel);
  // Row 1 can be enabled and row 3 cannot, so the question has a reason while a failure is also
  // waiting to be reported.
  selectRows(dlg, {1, 3});
  dlg.btnEnable->click();
  QCOMPARE(clear.calls, 1);
  QCOMPARE(prompts.shown().size(), 1); // the question only, no report
  // The guard is asked once, before the first item is changed, so after a no nothing is half done.
  QVERIFY(!m->Mexpr->FacadeItem(1)->Enabled);
  QVERIFY(inst->生Execinfo.Executed);
}

void TestDialogsSegments::batchDisable() {
  TInst *inst = MakeFixtureTask();
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  TfmMEXPs dlg(nullptr, m);
  // Items that are off already are passed over, so the guard is not called for them.
  selectRows(dlg, {1, 2}); // nothing enabled: nothing asked, nothing done
  dlg.btnDisable->click();
  QCOMPARE(clear.calls, 0);
  selectRows(dlg, {0, 1, 2});
  prompts.answer(PromptAnswer::Cancel);
  dlg.btnDisable->click();
  QCOMPARE(clear.calls, 1);
  QVERIFY(m->Mexpr->FacadeItem(0)->Enabled);
  prompts.answer(PromptAnswer::Ok);
  // The selection outlived the refused attempt, so the same click now goes through with the yes
  // queued above.
  dlg.btnDisable->click();
  QVERIFY(!m->Mexpr->FacadeItem(0)->Enabled);
  QCOMPARE(dlg.lvModel->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QCOMPARE(m->Mexpr->PublishedMexparaCount, 0);
}

void TestDialogsSegments::deleteRaisesHook7BeforeTheRemoval() {
  // Has to come before open(), or the page would get the ordinary result form and nothing would be
  // logged.
  RecordingForms rec;
  TInst *inst = MakeFixtureTask(undivided());
  open(inst);
  ScriptedPrompter prompts;
  TMubject *m = subject(inst);
  const double top = m->MarkItems.First()->Mark;
  PMexpInfo c = addUserItem(m, u"丙"_s, top - 20, top);
  // The guide's block for this subject. Its Stop moves with the number of result columns the
  // enabled items have.
  TRetColGuideMubjectMexpr *block = inst->ObjRetColGuide()->BlockOf(m->Mexpr.get());
  const int stopBefore = block->Stop;
  TfmMEXPs dlg(nullptr, m);
  QVERIFY(tick(dlg, 3, true));
  // The enabled counting item takes one column, so the end of the block moves by one.
  QCOMPARE(block->Stop, stopBefore + 1);
  bool inListAtHook = false, parameterAtHook = false;
  int stopAtHook = 0;
  // Looks at the task at the very moment of hook 7. The item must still be at index 3, have its
  // parameter and own its column, because a form needs all three to find what it should remove.
  rec.probe = [&](int hook) {
    if (hook != 7)
      return;
    inListAtHook = m->Mexpr->IndexOfFacade(c) == 3;
    parameterAtHook = c->ObjAsMexpara() != nullptr;
    stopAtHook = block->Stop;
  };
  selectRows(dlg, {0, 3}); // a family is no user-defined item: it stays
  dlg.BtnDels->click();
  // The first entry comes from the tick and the second from the deletion. The selected family adds
  // none, as it is neither disabled nor removed.
  QCOMPARE(rec.log, (QStringList{u"6:总分:丙"_s, u"7:总分:丙"_s}));
  QVERIFY(inListAtHook);
  QVERIFY(parameterAtHook);
  QCOMPARE(stopAtHook, stopBefore + 1);
  // The block shrinks only after the hook has returned. The pointer c must not be used from the
  // deletion on.
  QCOMPARE(block->Stop, stopBefore);
  QCOMPARE(m->Mexpr->FacadeCount(), 3);
  QCOMPARE(dlg.lvModel->rowCount(), 3);
  QCOMPARE(block->Facades.size(), 3);
  QVERIFY(m->Mexpr->FacadeItem(0)->Enabled);
}

void TestDialogsSegments::resultColumnsFollowEnableDisableAndDelete() {
  TInst *inst = MakeFixtureTask(undivided());
  TInstudioTab *page = open(inst);
  ScriptedPrompter prompts;
  TMubject *m = subject(inst);
  const double top = m->MarkItems.First()->Mark;
  addUserItem(m, u"丙"_s, top - 20, top);
  // Both limits are the highest mark, the narrowest range that still holds one. The item can be
  // enabled, but its style gives it no column of its own.
  addUserItem(m, u"丁"_s, top, top, TPVStyle::pvs拟值); // all above the average
  auto *ret = dynamic_cast<TfacetabfmRet *>(page->TheInstudioForm()->TabOfRet()->TheTabfm());
  // The columns before either user item is enabled, which the last comparison of the test must
  // find again.
  const QStringList before = captions(ret->model());
  TfmMEXPs dlg(nullptr, m);
  QVERIFY(tick(dlg, 4, true)); // fitted value: no column
  QCOMPARE(captions(ret->model()), before);
  QVERIFY(tick(dlg, 3, true));
  // The guide gives the column where the item in list row 3 begins, so the caption is checked at
  // the right place and not merely somewhere.
  const int at = inst->ObjRetColGuide()->BlockOf(m->Mexpr.get())->Facades[3];
  QCOMPARE(ret->model().column(at).caption(), u"丙"_s);
  QCOMPARE(ret->model().columnCount(), before.size() + 1);
  // The family's columns go and come back.
  const int family = int(m->Mexpr->FacadeItem(0)->ObjAsMexparaList()->size());
  QVERIFY(family > 1);
  QVERIFY(tick(dlg, 0, false));
  // With a family of 4, for example, the grid is 3 columns narrower than at the start: one more
  // for 丙 and four fewer for the family.
  QCOMPARE(ret->model().columnCount(), before.size() + 1 - family);
  QVERIFY(tick(dlg, 0, true));
  QCOMPARE(ret->model().columnCount(), before.size() + 1);
  selectRows(dlg, {3, 4});
  dlg.BtnDels->click();
  // Both items were enabled when they were deleted, so the deletion also has to take out the
  // column of 丙 and cope with 丁, which has none.
  QCOMPARE(captions(ret->model()), before);
  QCOMPARE(m->Mexpr->FacadeCount(), 3);
}

void TestDialogsSegments::clearAsksOnlyForAnEnabledUserItem() {
  TInst *inst = MakeFixtureTask();
  open(inst);
  ScriptedPrompter prompts;
  ClearHook clear;
  TMubject *m = subject(inst);
  addUserItem(m, u"甲"_s, -1, -1);
  addUserItem(m, u"乙"_s, 0, 1);
  {
    TfmMEXPs dlg(nullptr, m);
    // The task has a result here, yet disabled items had no part in it, so they can go while it
    // stays.
    dlg.BtnClear->click(); // only disabled user items: removed without a question
    QCOMPARE(clear.calls, 0);
    QCOMPARE(dlg.lvModel->rowCount(), 3);
  }
  const double top = m->MarkItems.First()->Mark;
  addUserItem(m, u"丙"_s, top - 20, top);
  addUserItem(m, u"丁"_s, -1, -1);
  TfmMEXPs dlg(nullptr, m);
  prompts.answer(PromptAnswer::Ok); // the clear question, before the tick
  // The two added items are in rows 3 and 4 again, because the clearing above left the three
  // original ones.
  QVERIFY(tick(dlg, 3, true));
  QCOMPARE(clear.calls, 1);
  // With the result back, "清空" with nothing selected asks first.
  ExecuteStudentDivision(false);
  // The division was run again, so there is a result to protect, and one of the two user items is
  // enabled.
  prompts.answer(PromptAnswer::Cancel);
  dlg.BtnClear->click();
  QCOMPARE(clear.calls, 2);
  // After the no even the disabled item 丁 stays: three original rows and two user rows.
  QCOMPARE(dlg.lvModel->rowCount(), 5);
  prompts.answer(PromptAnswer::Ok);
  dlg.BtnClear->click();
  QCOMPARE(clear.calls, 3);
  // Clearing removes the user's items whatever is selected, but leaves the families and the
  // predefined item.
  QCOMPARE(dlg.lvModel->rowCount(), 3);
  QCOMPARE(m->Mexpr->FacadeCount(), 3);
}

void TestDialogsSegments::lockedListCanOnlyBeClosed() {
  TInst *inst = MakeFixtureTask();
  // The lock is part of the execution record, so the test puts a locked record into the task
  // before the dialog is built.
  inst->生Execinfo = TExecinfo::Create(1, 0, true);
  QVERIFY(inst->生Execinfo.Locked());
  TfmMEXPs dlg(nullptr, subject(inst));
  dlg.show();
  QVERIFY(!dlg.gb->isEnabled());
  QVERIFY(!dlg.lv->isEnabled());
  for (QPushButton *b : {dlg.btnNew, dlg.btnEnable, dlg.btnDisable, dlg.BtnDels, dlg.BtnClear})
    QVERIFY(!b->isEnabled());
  // The one button still enabled sits outside the locked group and closes the dialog.
  QVERIFY(dlg.BtnApply->isEnabled());
  dlg.BtnApply->click();
  QVERIFY(!dlg.isVisible());
}

void TestDialogsSegments::newItemIsAppendedUnticked() {
  TInst *inst = MakeFixtureTask(undivided());
  open(inst);
  ScriptedPrompter prompts;
  TMubject *m = subject(inst);
  TfmMEXPs dlg(nullptr, m);
  // Starts with a value the editor must not have, so the check below also fails if no editor was
  // opened.
  TFormState state = TFormState::fsBrowsing;
  ModalHookScope hook([&](QDialog &d) {
    auto &e = dynamic_cast<TfmMexpUserDefined &>(d);
    state = e.FFormState;
    fillRange(e, 120, 160);
    e.BtnOk->click();
    // The click on OK has already accepted the editor. The item is added all the same, so this
    // return value does not undo it.
    return int(QDialog::Rejected);
  });
  dlg.btnNew->click();
  QCOMPARE(state, TFormState::fsNewing);
  QCOMPARE(dlg.lvModel->rowCount(), 4);
  QCOMPARE(m->Mexpr->FacadeCount(), 4);
  const PMexpInfo item = dlg.lvModel->itemAt(3);
  // The view and the subject hold the very same item, so a later change to one shows in the other.
  QCOMPARE(item, m->Mexpr->FacadeItem(3));
  QVERIFY(!item->Enabled);
  QCOMPARE(dlg.lvModel->index(3, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  QCOMPARE(dlg.lvModel->index(3, 0).data().toString(), u"分值[120-160]"_s);
  // The guide has an entry for the new item although it is disabled and has no column yet. Without
  // it the later indexes would not match the list.
  QCOMPARE(inst->ObjRetColGuide()->BlockOf(m->Mexpr.get())->Facades.size(), 4);
  QVERIFY(prompts.shown().isEmpty());
}

void TestDialogsSegments::doubleClickAndEditOpenTheRightEditor() {
  TInst *inst = MakeFixtureTask(undivided());
  open(inst);
  ScriptedPrompter prompts;
  TMubject *m = subject(inst);
  const double top = m->MarkItems.First()->Mark;
  addUserItem(m, u"丙"_s, top - 20, top);
  TfmMEXPs dlg(nullptr, m);
  QStringList opened;
  ModalHookScope hook([&](QDialog &d) {
    // Both editors share this base, so one hook can serve them. Any other dialog would make the
    // cast throw.
    auto &e = dynamic_cast<SegmentEditorBase &>(d);
    opened.append(d.objectName() + u':' + QString::number(int(e.FFormState)) + u':' +
                  (e.BtnOk->isEnabled() ? u"ok"_s : u"-"_s));
    // Only the user item in edit mode is changed. The predefined one is left with Rejected and so
    // stays as it was.
    if (auto *u = dynamic_cast<TfmMexpUserDefined *>(&d);
        u && e.FFormState == TFormState::fsEditing) {
      // The title box is read-only while the title is automatic, so that has to be switched off
      // first. The test on the state keeps the click from switching it back on.
      if (u->ckTitleNative->isChecked())
        u->ckTitleNative->click();
      opened.append(u->ckTitleNative->isChecked() ? u"native title"_s : u"own title"_s);
      u->edTitle->setText(u"尖子"_s);
      u->BtnOk->click();
    }
    return int(QDialog::Rejected);
  });
  // The signal is emitted without a mouse, so the row is made current by hand.
  auto dbl = [&](int row) {
    dlg.lv->setCurrentIndex(dlg.lvModel->index(row, 0));
    emit dlg.lv->doubleClicked(dlg.lv->currentIndex());
  };
  dbl(0); // a family: nothing
  QVERIFY(opened.isEmpty());
  dbl(2); // the disabled predefined item: edited
  dbl(3); // the disabled user item: edited, its title taken
  QCOMPARE(dlg.lvModel->index(3, 0).data().toString(), u"尖子"_s);
  // From here the item is enabled, and every way of opening it must lead to the read-only form
  // with OK disabled.
  QVERIFY(tick(dlg, 3, true));
  dbl(3); // enabled: read-only
  selectRows(dlg, {3});
  dlg.miEdit->trigger(); // "修改(未启用项)" on an enabled item: read-only too
  dlg.miBrowse->trigger();
  const QString editing = QString::number(int(TFormState::fsEditing));
  const QString browsing = QString::number(int(TFormState::fsBrowsing));
  // The family left no entry, because a double click on it opens nothing. The three last entries
  // are the double click, the edit command and the browse command, all in browse mode.
  QCOMPARE(opened, (QStringList{u"fmMexpPreDefined:"_s + editing + u":ok"_s,
                                u"fmMexpUserDefined:"_s + editing + u":ok"_s, u"own title"_s,
                                u"fmMexpUserDefined:"_s + browsing + u":-"_s,
                                u"fmMexpUserDefined:"_s + browsing + u":-"_s,
                                u"fmMexpUserDefined:"_s + browsing + u":-"_s}));
}

// --- editors ---

void TestDialogsSegments::rangeChecks_data() {
  // A limit of -1 means that fillRange leaves this side alone. The third column ticks the left
  // side without typing a number.
  QTest::addColumn<double>("left");
  QTest::addColumn<double>("right");
  QTest::addColumn<bool>("leftLimitedWithoutValue");
  QTest::addColumn<QString>("refusal");
  QTest::newRow("both sides unlimited") << -1.0 << -1.0 << false << u"左右边界至少一侧要限定！"_s;
  QTest::newRow("left limited, empty") << -1.0 << -1.0 << true << u"请完成限定边界值的填写！"_s;
  QTest::newRow("80 to 60") << 80.0 << 60.0 << false << u"左侧边界值不得大于右侧边界值！"_s;
  // Both bounds are included, so equal limits still describe one mark. Only a left limit above the
  // right one is refused.
  QTest::newRow("60 to 60") << 60.0 << 60.0 << false << QString();
  QTest::newRow("left only") << 60.0 << -1.0 << false << QString();
}

void TestDialogsSegments::rangeChecks() {
  QFETCH(double, left);
  QFETCH(double, right);
  QFETCH(bool, leftLimitedWithoutValue);
  QFETCH(QString, refusal);
  MakeFixtureTask(undivided());
  ScriptedPrompter prompts;
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  // Both sides begin unlimited, so only those ticked by the test count. Otherwise the row "left
  // only" would fail on a right limit without a value.
  info.Interval.lLimited = info.Interval.rLimited = false;
  // The last argument is -1 for an item that is not in the list yet. The editing tests pass the
  // row of the item instead.
  TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
  e.show();
  fillRange(e, left, right);
  if (leftLimitedWithoutValue) {
    tickBound(e.gbL, true);
  }
  e.BtnOk->click();
  if (refusal.isEmpty()) {
    QVERIFY(prompts.shown().isEmpty());
    QCOMPARE(e.result(), int(QDialog::Accepted));
  } else {
    QCOMPARE(texts(prompts.shown()), QStringList{refusal});
    QCOMPARE(prompts.shown()[0].icon, PromptIcon::Error);
    QCOMPARE(prompts.shown()[0].caption, u"提示"_s);
    // A refused OK leaves the editor open with what was entered, so the operator can correct it.
    QVERIFY(e.isVisible());
  }
}

void TestDialogsSegments::titles_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("accepted");
  // Refused for the percent sign, since Chinese characters and digits pass in other titles.
  QTest::newRow("前10%") << u"前10%"_s << false;
  QTest::newRow("分值[60-80)") << u"分值[60-80)"_s << true;
  QTest::newRow("Chinese only") << u"尖子生"_s << true;
  QTest::newRow("signs") << u"A-z.0<=>≤≥()"_s << true;
  QTest::newRow("a blank") << u"尖子 生"_s << false;
  QTest::newRow("full-width parenthesis") << u"尖子（一）"_s << false;
  // An empty text is not an error: OK accepts it and stores the substitute name 未命名.
  QTest::newRow("emptied: 未命名") << QString() << true;
}

void TestDialogsSegments::titles() {
  QFETCH(QString, title);
  QFETCH(bool, accepted);
  MakeFixtureTask(undivided());
  ScriptedPrompter prompts;
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  // A complete range, so the automatic title has something to show and OK can only fail on the
  // title.
  info.Interval = TInterval::Create左闭右闭(60, 80);
  TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
  e.show();
  QVERIFY(e.ckTitleNative->isChecked());
  QCOMPARE(e.edTitle->text(), u"分值[60-80]"_s);
  QVERIFY(e.edTitle->isReadOnly());
  // Gives the title over to the operator, and with it the title box can be written in.
  e.ckTitleNative->click();
  QVERIFY(!e.ckTitleNative->isChecked());
  QVERIFY(!e.edTitle->isReadOnly());
  e.edTitle->setText(title);
  e.BtnOk->click(); // the typed title is taken by OK
  // The check function and the editor must agree on every row, so both are held against the same
  // expected value.
  QCOMPARE(IsAcceptableMexpTitle(title), accepted);
  if (accepted) {
    QVERIFY(prompts.shown().isEmpty());
    QCOMPARE(e.result(), int(QDialog::Accepted));
    QCOMPARE(e.MexpInfo().SpecifiedTitle, title.isEmpty() ? u"未命名"_s : title);
  } else {
    QCOMPARE(texts(prompts.shown()), QStringList{u"请正确填写命名!"_s});
    QCOMPARE(prompts.shown()[0].icon, PromptIcon::Information);
  }
}

void TestDialogsSegments::numberBoxes_data() {
  QTest::addColumn<bool>("ranks");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<double>("limit");
  QTest::addColumn<bool>("entered"); // false: typed over the shown text without entering anew
  // What is not a usable number unsets the limit, shown as -1. For marks the box is then empty,
  // for ranks it shows its pattern with a question mark.
  QTest::newRow("marks -5") << false << u"-5"_s << QString() << -1.0 << true;
  QTest::newRow("marks 75.5") << false << u"75.5"_s << u"75.5"_s << 75.5 << true;
  QTest::newRow("marks 0") << false << u"0"_s << u"0"_s << 0.0 << true;
  QTest::newRow("marks text") << false << u"abc"_s << QString() << -1.0 << true;
  // 0 is a valid mark but no valid rank, since ranks begin at 1.
  QTest::newRow("ranks 0") << true << u"0"_s << u"顺数第?名"_s << -1.0 << true;
  QTest::newRow("ranks -3") << true << u"-3"_s << u"顺数第?名"_s << -1.0 << true;
  QTest::newRow("ranks 10") << true << u"10"_s << u"顺数第10名"_s << 10.0 << true;
  // The box kept the focus through the basis menu, so it was not entered again.
  QTest::newRow("ranks 12 over the rank text")
      << true << u"12"_s << u"顺数第12名"_s << 12.0 << false;
}

void TestDialogsSegments::numberBoxes() {
  QFETCH(bool, ranks);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(double, limit);
  QFETCH(bool, entered);
  MakeFixtureTask(undivided());
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
  e.show();
  if (ranks)
    e.mi名次->trigger();
  // Skipping this leaves the resting text in the box, and setText then replaces it whole, as
  // typing over a selected text does.
  if (entered) {
    e.LBox->enter();
    QCOMPARE(e.edL->text(), QString()); // unset: nothing to type over
  }
  e.edL->setText(typed);
  e.LBox->leave();
  QCOMPARE(e.edL->text(), shown);
  QCOMPARE(e.MexpInfo().Interval.lLimit, limit);
  if (ranks && limit > 0) {
    // On entering, the box drops the words around the rank and shows the bare number for editing.
    e.LBox->enter();
    QCOMPARE(e.edL->text(), typed);
    e.LBox->leave();
    // Turning the direction changes the words on both sides but keeps the number, so 10 from the
    // top becomes 10 from the bottom.
    e.btn顺倒->click();
    QCOMPARE(e.btn顺倒->text(), u"倒数"_s);
    QCOMPARE(e.edL->text(), u"倒数第"_s + typed + u"名"_s);
    QCOMPARE(e.edR->text(), u"倒数第?名"_s);
    QCOMPARE(e.MexpInfo().顺倒DR, -1);
  }
}

void TestDialogsSegments::basisChoiceEmptiesBothLimits() {
  MakeFixtureTask(undivided());
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.Interval = TInterval::Create左闭右闭(60, 80);
  TfmMexpUserDefined e(nullptr, TFormState::fsEditing, info, 3);
  e.show();
  QCOMPARE(e.edL->text(), u"60"_s);
  QVERIFY(!e.btn顺倒->isVisible());
  // The limits are emptied even when the basis does not change: the choice itself resets them.
  e.mi分值->trigger(); // the same basis again
  QCOMPARE(e.MexpInfo().Interval.lLimit, -1.0);
  QCOMPARE(e.MexpInfo().Interval.rLimit, -1.0);
  QCOMPARE(e.edL->text(), QString());
  QCOMPARE(e.edR->text(), QString());
  e.mi名次->trigger();
  QCOMPARE(e.btn界定依据->text(), u"名次"_s);
  QVERIFY(e.btn顺倒->isVisible());
  QCOMPARE(e.btn顺倒->text(), u"顺数"_s);
  QCOMPARE(e.edL->text(), u"顺数第?名"_s);
  // An unticked side hides its controls, a ticked one includes its bound.
  tickBound(e.gbR, false);
  QCOMPARE(e.gbR->title(), u"右边界不限"_s);
  // Visibility can only be tested because the editor was shown. Controls of a hidden window all
  // count as not visible.
  QVERIFY(!e.edR->isVisible() && !e.btnRIncluded->isVisible());
  tickBound(e.gbR, true);
  QCOMPARE(e.gbR->title(), u"右边界限定"_s);
  QCOMPARE(e.btnRIncluded->text(), u"】包含边界"_s);
  QVERIFY(e.MexpInfo().Interval.rIncluded);
  // The second entry of the menu excludes the bound, which changes the text of the button.
  e.btnRIncluded->menu()->actions().at(1)->trigger();
  QCOMPARE(e.btnRIncluded->text(), u"）不含边界"_s);
}

void TestDialogsSegments::automaticTitleFollowsTheRange() {
  MakeFixtureTask(undivided());
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
  e.show();
  QVERIFY(e.ckTitleNative->isChecked());
  // A new range is limited on both sides with no values, so there is nothing to make a title from.
  QCOMPARE(e.edTitle->text(), QString());
  typeInto(e.LBox, u"60"_s);
  QCOMPARE(e.edTitle->text(), QString()); // the right limit is still unset
  typeInto(e.RBox, u"80"_s);
  QCOMPARE(e.edTitle->text(), u"分值[60-80]"_s);
  e.btnLIncluded->menu()->actions().at(1)->trigger();
  // The left bracket of the title follows the bound: "[" when 60 is included, "(" when it is not.
  QCOMPARE(e.edTitle->text(), u"分值(60-80]"_s);
  e.mi名次->trigger();
  // The change of basis empties both limits, and the automatic title goes with them.
  QCOMPARE(e.edTitle->text(), QString());
}

void TestDialogsSegments::preDefinedEditor() {
  TInst *inst = MakeFixtureTask(undivided());
  ScriptedPrompter prompts;
  const PMexpInfo item = subject(inst)->Mexpr->FacadeItem(2); // 优秀, "↑"
  TfmMexpPreDefined e(nullptr, TFormState::fsEditing, *item, 2);
  e.show();
  QCOMPARE(e.windowTitle(), u"优秀"_s);
  QVERIFY(!e.lbNote->isVisible());
  QCOMPARE(e.edLimit->text(), QString());
  // The single limit of a predefined item has to be filled in, so an empty one is refused with an
  // error prompt.
  e.BtnOk->click();
  QCOMPARE(texts(prompts.shown()), QStringList{u"请确定界定依据值的填写！"_s});
  QCOMPARE(prompts.shown()[0].icon, PromptIcon::Error);
  e.mi名次->trigger();
  QVERIFY(e.btn顺倒->isVisible());
  QCOMPARE(e.edLimit->text(), u"第?名"_s);
  typeInto(e.LimitBox, u"30"_s);
  QCOMPARE(e.edLimit->text(), u"第30名"_s);
  // "↑" counted from the top is the right limit; from the bottom it is the left one.
  QCOMPARE(e.MexpInfo().Interval.rLimit, 30.0);
  e.btn顺倒->click();
  QCOMPARE(e.btn顺倒->text(), u"倒数"_s);
  QCOMPARE(e.edLimit->text(), u"第30名"_s);
  // The number stays 30, but counted from the bottom the better students are those from rank 30
  // upwards, so the limit changes sides and the right one is dropped.
  QCOMPARE(e.MexpInfo().Interval, TInterval::Create左闭(30));
  e.mi分值->trigger();
  QVERIFY(!e.btn顺倒->isVisible());
  QCOMPARE(e.edLimit->text(), QString());
  // Typed without leaving the box, so OK itself has to take over the text before it checks it.
  e.edLimit->setText(u"150"_s);
  e.BtnOk->click();
  QCOMPARE(e.result(), int(QDialog::Accepted));
  QCOMPARE(e.MexpInfo().Interval, TInterval::Create左闭(150));
  // Read-only for an enabled item.
  TfmMexpPreDefined browse(nullptr, TFormState::fsBrowsing, *item, 2);
  // The same item opened for browsing shows the note on how to change it, and OK is disabled.
  browse.show();
  QVERIFY(browse.lbNote->isVisible());
  QCOMPARE(browse.lbNote->text(), u"特别提示:如需修改本项，请先取消“启用”。"_s);
  QVERIFY(!browse.BtnOk->isEnabled());
}

void TestDialogsSegments::balanceModeOnlyForTheAdministrator() {
  MakeFixtureTask(undivided());
  TMexpInfo info = subject(CurrentInst())->Mexpr->CreateMexpInfo_UserDefinedInit();
  info.PVStyle = TPVStyle::pvs拟值;
  {
    TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
    e.show();
    QVERIFY(!e.btn均衡模式->isVisible() && !e.lb均衡模式->isVisible());
    // Hiding the choice must not reset it: the mode set by someone else is kept when an ordinary
    // user edits the item.
    QCOMPARE(e.MexpInfo().PVStyle, TPVStyle::pvs拟值);
  }
  // Written in lower case here and with a capital in layoutAndTexts, and both count as the
  // administrator.
  ClientUser().Template = u"admin"_s;
  TfmMexpUserDefined e(nullptr, TFormState::fsNewing, info, -1);
  e.show();
  QVERIFY(e.btn均衡模式->isVisible());
  QCOMPARE(e.btn均衡模式->text(), u"精细"_s);
  e.mi常规->trigger();
  QCOMPARE(e.btn均衡模式->text(), u"常规"_s);
  // The menu changes the item's style along with the text of the button.
  QCOMPARE(e.MexpInfo().PVStyle, TPVStyle::pvs计数);
}

QTEST_MAIN(TestDialogsSegments)
#include "test_dialogs_segments.moc"
