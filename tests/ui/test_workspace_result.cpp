// The result-summary view: its columns, the class values and their rounding, the footers,
// the abnormal-result warning, the segment columns inserted and removed at the guide's
// index, and the contact button.

#include "engine/divisionops.h"
#include "engine/evo.h"
#include "engine/taskplacement.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "service/clientuser.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/viewforms.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Lists hidden columns too, since visibility is not looked at.
QStringList captions(const GridModel &m) {
  QStringList out;
  for (int c = 0; c < m.columnCount(); ++c)
    out.append(m.column(c).caption());
  return out;
}

// Finds the row by class name and the column by caption. A missing row or column gives "?", which
// can't be mistaken for the empty text several tests expect of a cleared cell.
QString cellOf(const GridModel &m, const QString &ban, const QString &caption) {
  const int row = m.findRow(m.columnOfField(QStringLiteral("Ban")), GridValue(ban));
  const int c = m.findColumnByCaption(caption, CaptionMatch::IgnoringCase);
  return row < 0 || c < 0 ? QStringLiteral("?") : m.cellText(row, c);
}

} // namespace

// The tests play the part of the code that changes the model: they raise a "before" hook while the
// old result still stands, change the model, then raise the "after" hook. Expected numbers mostly
// come from the engine's own evaluation, so the view is checked against the model and not against
// fixed figures.
class TestWorkspaceResult : public QObject {
  Q_OBJECT
private slots:
  void init() { pg = std::make_unique<QTabWidget>(); }
  void cleanup() {
    // The pages go first, while the model they refer to still exists.
    pg.reset();
    ModelShutdown();
  }
  void rounding_data();
  void rounding();
  void classAverageKeptToThreeDecimalsAndMinusOneWithoutMarks();
  void columnsByHeadTeachersAndMarksShown();
  void footersAndHooks();
  void warningRule_data();
  void warningRule();
  void warningBox();
  void familyOfFiveInsertedAndRemovedAtItsIndex();
  void contactButton_data();
  void contactButton();

private:
  TInstudioForm *open(TInst *inst) { return (new TInstudioTab(inst, pg.get()))->TheInstudioForm(); }
  // Works without selecting the tab, because the result form is made with the page. The cast gives
  // null if the tab holds another kind of form.
  static TfacetabfmRet *ret(TInstudioForm *ws) {
    return dynamic_cast<TfacetabfmRet *>(ws->TabOfRet()->TheTabfm());
  }
  std::unique_ptr<QTabWidget> pg;
};

void TestWorkspaceResult::rounding_data() {
  QTest::addColumn<double>("average");
  QTest::addColumn<double>("shown");
  QTest::newRow("85.12345") << 85.12345 << 85.123;
  // 80.0625 is 80 + 1/16 and exact in binary, so this is a true tie: 80062.5 thousandths go to the
  // even 80062. Rounding halves up would give 80.063.
  QTest::newRow("80.0625: the half goes to the even neighbour") << 80.0625 << 80.062;
  // 80063.5 thousandths go to 80064. Rounding halves up gives the same, so only the row before
  // tells the two rules apart.
  QTest::newRow("80.0635: up to the even neighbour") << 80.0635 << 80.064;
  // Minus one marks a class without marks and must come through the rounding unchanged.
  QTest::newRow("no marks") << -1.0 << -1.0;
}

void TestWorkspaceResult::rounding() {
  QFETCH(double, average);
  QFETCH(double, shown);
  // QCOMPARE compares doubles with a tiny relative tolerance, so the binary form of 80.062 doesn't
  // matter while 80.063 would still fail.
  QCOMPARE(RoundClassAverage(average), shown);
}

void TestWorkspaceResult::classAverageKeptToThreeDecimalsAndMinusOneWithoutMarks() {
  // Four students with marks, all preset to 1班 (average 80.0625); four without marks in 2班.
  MakeFixtureTask(FixtureTaskOptions{30, 2, false, false, false, 16}); // model and profile
  TInst *inst = InstManager()->NewTask();
  inst->Set存储位置(QChar(u'地'));
  inst->SetBans(QStringList{QStringLiteral("1班"), QStringLiteral("2班")});
  inst->doStvieldsAndMKNObjs({QStringLiteral("序号"), QStringLiteral("姓名"),
                              QStringLiteral("预设班级"), QStringLiteral("分值:数学")});
  // (80 + 80 + 80 + 80.25) / 4 = 320.25 / 4 = 80.0625, the tie from the rounding test, now taken
  // through the whole view. The empty texts are students without a mark.
  const QStringList marks{"80", "80", "80", "80.25", "", "", "", ""};
  for (int i = 0; i < marks.size(); ++i) {
    TStudent::TRow row;
    row.Xingming = QStringLiteral("生%1").arg(i + 1);
    row.DMarks = {marks[i]};
    row.预涉Text = i < 4 ? QStringLiteral("1班") : QStringLiteral("2班");
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  // The column guide is made before the page is opened, since the result view takes its columns
  // from it.
  CreateObjRetColGuide(inst);
  ExecuteStudentDivision(false);
  const GridModel &m = ret(open(inst))->model();
  QCOMPARE(cellOf(m, QStringLiteral("1班"), QStringLiteral("数学")), QStringLiteral("80.062"));
  // A class without marks shows -1, not 0 or an empty cell; the headcount below proves that the
  // class itself has students.
  QCOMPARE(cellOf(m, QStringLiteral("2班"), QStringLiteral("数学")), QStringLiteral("-1"));
  QCOMPARE(cellOf(m, QStringLiteral("2班"), QStringLiteral("人数")), QStringLiteral("4"));
}

void TestWorkspaceResult::columnsByHeadTeachersAndMarksShown() {
  TInst *inst = MakeFixtureTask();
  const QList<TMexpara *> family = TMubjects::Of(inst).Item(2)->Mexpr->Get公布梯段();
  QStringList all{"班级", "班主任", "语文", "数学", "总分", "人数", "性别|男", "性别|女"};
  for (TMexpara *p : family) // the overall subject's parameters are titled alone
    all.append(p->Title());
  all << "住校|否"
      << "住校|是";
  TfacetabfmRet *form = ret(open(inst));
  QCOMPARE(captions(form->model()), all);
  // Class, head teacher, three averages, headcount, two 性别 values, the parameters and two 住校
  // values. With a family of ten that makes 20.
  QCOMPARE(form->Fields().size(), 1 + 1 + 3 + 1 + 2 + family.size() + 2);
  // No head teachers and marks off: no averages, no parameter columns, no footer text (the
  // fields stay).
  FixtureTaskOptions o;
  o.headTeachers = false;
  TInst *plainInst = MakeFixtureTask(o);
  // Switched off before the page is opened, so the view is built without the mark columns.
  ClientUser().cuv.iv_M = false;
  TfacetabfmRet *plain = ret(open(plainInst));
  QCOMPARE(captions(plain->model()),
           (QStringList{"班级", "人数", "性别|男", "性别|女", "住校|否", "住校|是"}));
  // The footer labels in the class column go too, as there are no averages left for them to
  // describe.
  QCOMPARE(plain->model().footer(0, 0), QString());
  // Key 2 is the overall subject's index: its parameter fields are still kept although no column
  // shows them.
  QVERIFY(plain->MexparaFields().value(2).size() == family.size());
}

void TestWorkspaceResult::footersAndHooks() {
  TInst *inst = MakeFixtureTask();
  TInstudioForm *ws = open(inst);
  TfacetabfmRet *form = ret(ws);
  const GridModel &m = form->model();
  const int classColumn = 0, chinese = 2;
  QCOMPARE(m.footer(classColumn, 0), QStringLiteral("各班均差"));
  QCOMPARE(m.footer(classColumn, 1), QStringLiteral("最大相差"));
  const TEVMaverage *av = inst->ObjEV()->Mubjects()[0]->Maverage;
  QCOMPARE(m.footer(chinese, 0), format00(av->CalcSettled各班功均平均差()));
  QCOMPARE(m.footer(chinese, 1), format00(av->CalcSettled各班功均最大相差()));
  // Makes sure a real number is shown, as the placeholder "--" would have no decimal point.
  QVERIFY(m.footer(chinese, 0).contains(QLatin1Char('.')));
  QCOMPARE(cellOf(m, QStringLiteral("2班"), QStringLiteral("班主任")),
           inst->Bans()->Item(1)->SettledBzr->Name());
  // A one-way move: the two rows and the footers change.
  TBan *a = inst->Bans()->Item(0), *b = inst->Bans()->Item(3);
  TStudent *mover = nullptr;
  // Takes the first student of 1班 with neither a preset nor a Kun, so that neither stands in the
  // way of the move.
  for (TStudent *s : a->SettledStudents)
    if (!s->预涉Haved() && !s->Kun && !mover)
      mover = s;
  // The model is changed first and the hook raised after it, because the view reads the new
  // figures from the model. One student goes and none comes back: 30 becomes 29 in 1班 and 31 in
  // 4班, while 2班 keeps its 30.
  SwapStudentsBetweenClasses(a, b, {mover}, {}, true);
  ws->DoAfter已决学生调班(a, b, {mover}, {});
  QCOMPARE(cellOf(m, QStringLiteral("1班"), QStringLiteral("人数")), QStringLiteral("29"));
  QCOMPARE(cellOf(m, QStringLiteral("4班"), QStringLiteral("人数")), QStringLiteral("31"));
  QCOMPARE(cellOf(m, QStringLiteral("2班"), QStringLiteral("人数")), QStringLiteral("30"));
  QCOMPARE(m.footer(chinese, 1), format00(av->CalcSettled各班功均最大相差()));
  // Head teachers: the preset text before the draw is cleared, the names after a draw.
  ws->InstudioTab()->DoBefore_Ud师抽();
  // The draw still stands in the model at this point, yet the view already shows what will remain
  // after the clear: the preset for 2班, nothing for 3班, which has none.
  QCOMPARE(cellOf(m, QStringLiteral("2班"), QStringLiteral("班主任")),
           QStringLiteral("预设(张老师)"));
  QCOMPARE(cellOf(m, QStringLiteral("3班"), QStringLiteral("班主任")), QString());
  // The draw was never really cleared here, so the settled names are still there for the hook to
  // show again.
  ws->InstudioTab()->DoAfter_do师抽();
  QCOMPARE(cellOf(m, QStringLiteral("3班"), QStringLiteral("班主任")),
           inst->Bans()->Item(2)->SettledBzr->Name());
  // Before a clear: "--" and empty class cells; the class names and head teachers stay.
  ws->InstudioTab()->DoBefore_ud生抽();
  // The hook alone empties the figures; the division itself is cleared only further down. Column
  // chinese + 2 is the overall subject, checked on the other footer line.
  QCOMPARE(m.footer(chinese, 0), QStringLiteral("--"));
  QCOMPARE(m.footer(chinese + 2, 1), QStringLiteral("--"));
  QCOMPARE(m.footer(classColumn, 0), QStringLiteral("各班均差"));
  QCOMPARE(cellOf(m, QStringLiteral("1班"), QStringLiteral("人数")), QString());
  QCOMPARE(cellOf(m, QStringLiteral("1班"), QStringLiteral("性别|男")), QString());
  QVERIFY(!cellOf(m, QStringLiteral("1班"), QStringLiteral("班主任")).isEmpty());
  ClearStudentDivision();
  ExecuteStudentDivision(false);
  ws->InstudioTab()->DoAfter_Do生抽();
  // The new run replaces the manual move, so the class is back at 30.
  QCOMPARE(cellOf(m, QStringLiteral("1班"), QStringLiteral("人数")), QStringLiteral("30"));
  // Fetched again instead of using av, which was taken from the evaluation of the first run.
  const TEVMaverage *again = inst->ObjEV()->Mubjects()[0]->Maverage;
  QCOMPARE(m.footer(chinese, 0), format00(again->CalcSettled各班功均平均差()));
}

void TestWorkspaceResult::warningRule_data() {
  QTest::addColumn<bool>("on");
  QTest::addColumn<int>("presets");
  QTest::addColumn<double>("spread");
  QTest::addColumn<int>("unbalanced");
  QTest::addColumn<bool>("due");
  // Any one cause is enough, and both limits are strict: more than half of the students preset, or
  // a deviation above 0.25. In the first two rows the deviation of 0.1 is below its limit, so the
  // presets alone decide. The last row exceeds everything and still gives no warning, because the
  // switch comes first.
  QTest::newRow("51 of 100 preset") << true << 51 << 0.1 << 0 << true;
  QTest::newRow("50 of 100 preset") << true << 50 << 0.1 << 0 << false;
  QTest::newRow("deviation 0.25") << true << 0 << 0.25 << 0 << false;
  QTest::newRow("deviation 0.2501") << true << 0 << 0.2501 << 0 << true;
  QTest::newRow("an unbalanced attribute") << true << 0 << 0.0 << 1 << true;
  QTest::newRow("switch off") << false << 51 << 0.3 << 1 << false;
}

void TestWorkspaceResult::warningRule() {
  QFETCH(bool, on);
  QFETCH(int, presets);
  QFETCH(double, spread);
  QFETCH(int, unbalanced);
  QFETCH(bool, due);
  // The student total is fixed at 100, so the preset counts read as percentages.
  QCOMPARE(ResultWarningDue(on, presets, 100, spread, unbalanced), due);
}

void TestWorkspaceResult::warningBox() {
  // 住校 without a balanced value: every run looks abnormal.
  FixtureTaskOptions o;
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  TKubject *boarding = nullptr;
  QVERIFY(inst->Kubjects->FindKubject(QStringLiteral("住校"), boarding));
  boarding->ClearDIVISs();
  // The guide is made anew after the balanced values are cleared, so it has no 住校 columns; the
  // look-up by caption further down confirms it.
  CreateObjRetColGuide(inst);
  ExecuteStudentDivision(false);
  TInstudioForm *ws = open(inst);
  TfacetabfmRet *form = ret(ws);
  QVERIFY(!form->gb结果异常警示()->isHidden());
  QVERIFY(form->model().findColumnByCaption(QStringLiteral("住校|是"), CaptionMatch::Exact) < 0);
  // A manual move leaves it; the close button and hook 1 hide it; the next run shows it.
  TBan *a = inst->Bans()->Item(0);
  // Empty lists: no student moves, only the hook is raised. It neither hides an open warning nor,
  // as the second call shows, brings back a closed one.
  ws->DoAfter已决学生调班(a, inst->Bans()->Item(1), {}, {});
  QVERIFY(!form->gb结果异常警示()->isHidden());
  form->btnClose异常结果警示Click();
  QVERIFY(form->gb结果异常警示()->isHidden());
  ws->DoAfter已决学生调班(a, inst->Bans()->Item(1), {}, {});
  QVERIFY(form->gb结果异常警示()->isHidden());
  ws->InstudioTab()->DoAfter_Do生抽();
  QVERIFY(!form->gb结果异常警示()->isHidden());
  ws->InstudioTab()->DoBefore_ud生抽();
  QVERIFY(form->gb结果异常警示()->isHidden());
  // With the switch off the run shows nothing.
  ClientUser().cuv.iv_RetAllert = false;
  // The page was opened while the switch was on, so the switch is read at each run and not just
  // when the form is made.
  ws->InstudioTab()->DoAfter_Do生抽();
  QVERIFY(form->gb结果异常警示()->isHidden());
}

void TestWorkspaceResult::familyOfFiveInsertedAndRemovedAtItsIndex() {
  // 60 students in 4 classes: 语文's high family has five parameters.
  FixtureTaskOptions o;
  o.students = 60;
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  TMubject *chinese = TMubjects::Of(inst).Item(0);
  TMubjectMexpr &mx = *chinese->Mexpr;
  PMexpInfo family = mx.FacadeItem(0);
  QVERIFY(family->IsAmily && !family->Enabled);
  TInstudioForm *ws = open(inst);
  TfacetabfmRet *form = ret(ws);
  const QStringList before = captions(form->model());
  // Taken from the guide while the family is still disabled: it is the index at which its first
  // column will appear.
  const int ci = inst->ObjRetColGuide()->MubjectMexprs[0]->Facades[0];
  QCOMPARE(ci, 8); // 班级, 班主任, three averages, 人数, 性别's two values
  // Enabled as the segment dialog does it.
  family->Enabled = true;
  mx.doObjOfFacadeItem(family);
  inst->ObjRetColGuide()->MubjectMexprs[0]->DoAfterEnable计数FacadeItem(0, *family);
  ws->InstudioTab()->DoAfterMexprEnable计数FacadeItem(chinese, family);
  // A copy of the list, so the expected captions don't depend on what happens to the family's own
  // list.
  const TMexparaList params = *family->ObjMexparaList;
  QCOMPARE(params.size(), 5);
  QStringList expected = before;
  // Inserting at ci + k keeps the parameters in order: with ci = 8 they take 8 to 12, and the
  // column that stood at 8 moves to 13.
  for (int k = 0; k < 5; ++k)
    expected.insert(ci + k, QStringLiteral("语文|") + params[k]->Title());
  QCOMPARE(captions(form->model()), expected);
  QCOMPARE(form->MexparaFields().value(0).size(), 5);
  QCOMPARE(form->model().column(ci).field, QStringLiteral("语文|Mexpara_") + params[0]->Title());
  QCOMPARE(form->model().column(ci).width >= 18, true);
  QCOMPARE(form->model().column(ci).titleFontSize, 8);
  // The four rows and the text of an older cell are still there, so inserting columns does not
  // lose what the grid held.
  QCOMPARE(form->model().rowCount(), 4);
  QCOMPARE(cellOf(form->model(), QStringLiteral("2班"), QStringLiteral("班主任")),
           QStringLiteral("预设(张老师)"));
  // Disabled again: the columns go, the others stay as they were.
  ws->InstudioTab()->DoBeforeMexprDisable计数FacadeItem(chinese, family);
  inst->ObjRetColGuide()->MubjectMexprs[0]->DoBeforeDisable计数FacadeItem(0, *family);
  mx.udObjOfFacadeItem(family);
  family->Enabled = false;
  QCOMPARE(captions(form->model()), before);
  QVERIFY(form->MexparaFields().value(0).isEmpty());
  QCOMPARE(form->model().rowCount(), 4);
}

void TestWorkspaceResult::contactButton_data() {
  QTest::addColumn<QString>("contact");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("opened");
  QTest::newRow("none") << QString() << QString() << QString();
  QTest::newRow("messenger number")
      << "800012345" << QStringLiteral("立即呼叫在线客服QQ800012345帮我查看")
      << "tencent://message/?uin=800012345&Site=&Menu=yes";
  // The scheme is accepted in capitals, and QUrl turns it into lower case, hence the difference
  // between the two texts. The caption leaves the address out.
  QTest::newRow("web address") << "HTTPS://kf.example.com/chat"
                               << QStringLiteral("立即呼叫在线客服帮我查看")
                               << "https://kf.example.com/chat";
  // Still captioned like a number, but a contact that isn't all digits opens nothing; its "&x=1"
  // would otherwise become a further parameter of the messenger address.
  QTest::newRow("not a number") << "80001&x=1"
                                << QStringLiteral("立即呼叫在线客服QQ80001&x=1帮我查看")
                                << QString();
  // The http scheme is enough for the web caption, but without a host there is nothing to open.
  QTest::newRow("address without host")
      << "http:relative" << QStringLiteral("立即呼叫在线客服帮我查看") << QString();
}

void TestWorkspaceResult::contactButton() {
  QFETCH(QString, contact);
  QFETCH(QString, caption);
  QFETCH(QString, opened);
  QStringList calls;
  TfacetabfmRet::ContactSource = [contact] { return contact; };
  const auto previous = TfacetabfmRet::OpenUrl;
  // Records the address instead of starting a browser or messenger on the test machine.
  TfacetabfmRet::OpenUrl = [&calls](const QUrl &url) { calls.append(url.toString()); };
  TfacetabfmRet *form = ret(open(MakeFixtureTask()));
  // Reset before the click, which still opens the right address: the form has taken the contact
  // while it was made and doesn't ask again.
  TfacetabfmRet::ContactSource = nullptr;
  QCOMPARE(form->btn呼叫在线客服QQ()->isHidden(), contact.isEmpty());
  QCOMPARE(form->btn呼叫在线客服QQ()->text(), caption);
  // Called in every row, even for the hidden button, so an empty contact is shown to open nothing
  // as well.
  form->btn呼叫在线客服QQClick();
  TfacetabfmRet::OpenUrl = previous;
  QCOMPARE(calls, opened.isEmpty() ? QStringList() : QStringList{opened});
}

QTEST_MAIN(TestWorkspaceResult)
#include "test_workspace_result.moc"
