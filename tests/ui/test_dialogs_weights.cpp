// The optimisation-adjustment dialog: halving, doubling, reset and typed weights going into
// the task at once, and the locked task.

#include "model/execinfo.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "support/fixturetask.h"
#include "ui/dialogs/pc0ebookforms.h"
#include "ui/widgets/modal.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Drives TFMPC0EBook against a fixture task and checks that a changed weight lands both in
// inst->PC0EBook and in the text of its row. init builds a fresh undivided task before each test
// function and each data row, and cleanup shuts the model down, so a weight set in one case does
// not reach the next. Tests that need a starting weight or a lock put it on inst before they
// construct the dialog. The edit handlers are called directly where focus does not matter, and
// real keys are used where it does.
class TestDialogsWeights : public QObject {
  Q_OBJECT
private slots:
  void init() {
    FixtureTaskOptions o;
    o.divide = false;
    inst = MakeFixtureTask(o);
  }
  void cleanup() { ModelShutdown(); }
  void rowsAndStandardStrength();
  void halvingDoublingAndReset();
  void typedWeights_data();
  void typedWeights();
  void returnTakesTheTypedWeightAndStays();
  void typedWeightTakenWhenTheDialogCloses();
  void lockedTaskCannotBeChanged();

private:
  // Replaced by init before each test function and data row; nothing here deletes it.
  TInst *inst = nullptr;
};

void TestDialogsWeights::rowsAndStandardStrength() {
  TFMPC0EBook dlg(nullptr);
  QCOMPARE(dlg.windowTitle(), u"优化调节"_s);
  QCOMPARE(dlg.gb->title(), u"各项目指标强度优化调节"_s);
  QStringList labels;
  for (QLabel *l : dlg.gb->findChildren<QLabel *>())
    labels.append(l->text());
  // findChildren searches the whole group box, so one more QLabel anywhere inside it would
  // lengthen this list and fail the test.
  QCOMPARE(labels, (QStringList{u"平均分均衡"_s, u"高分方向均衡"_s, u"低分方向均衡"_s,
                                u"分类人数均衡"_s, u"互斥分散"_s}));
  // Items() must keep the same order as the labels above, since the kinds are checked by index.
  const QList<TSettingItem *> items = dlg.Items();
  QCOMPARE(items[0]->pc0ek, TPC0EKind::pc0ekMaverage);
  QCOMPARE(items[1]->pc0ek, TPC0EKind::pc0ekMexpAutoH);
  QCOMPARE(items[2]->pc0ek, TPC0EKind::pc0ekMexpAutoL);
  QCOMPARE(items[3]->pc0ek, TPC0EKind::pc0ekDivisitem);
  QCOMPARE(items[4]->pc0ek, TPC0EKind::pc0ekSan);
  for (TSettingItem *item : items) {
    QCOMPARE(item->Edit->text(), u"标准强度"_s);
    QCOMPARE(item->降低按钮->text(), u"<降低"_s);
    QCOMPARE(item->提升按钮->text(), u"提升>"_s);
    QCOMPARE(item->重置按钮->text(), u"重置"_s);
  }
  // A weight stored with the task shows as it is.
  inst->PC0EBook.San = 4;
  // The first dialog was built while the weight was still standard, so a second one has to read
  // the stored 4.
  TFMPC0EBook again(nullptr);
  QCOMPARE(again.San->Edit->text(), u"标准强度×4"_s);
}

void TestDialogsWeights::halvingDoublingAndReset() {
  TFMPC0EBook dlg(nullptr);
  TSettingItem *high = dlg.MextremeHLSides[TMextremeKind::meH];
  high->降低按钮->click();
  QCOMPARE(high->Edit->text(), u"标准强度×0.5"_s);
  high->降低按钮->click();
  QCOMPARE(high->Edit->text(), u"标准强度×0.25"_s);
  QCOMPARE(inst->PC0EBook.MextremeHLSides[TMextremeKind::meH], 0.25);
  // The two sides share one container indexed by TMextremeKind; halving the high side must leave
  // the low side at 1.0.
  QCOMPARE(inst->PC0EBook.MextremeHLSides[TMextremeKind::meL], 1.0);
  high->重置按钮->click();
  QCOMPARE(high->Edit->text(), u"标准强度"_s);
  QCOMPARE(inst->PC0EBook.MextremeHLSides[TMextremeKind::meH], 1.0);
  // Doubled and halved again: exactly the standard strength.
  dlg.Divisitem->提升按钮->click();
  QCOMPARE(dlg.Divisitem->Edit->text(), u"标准强度×2"_s);
  dlg.Divisitem->降低按钮->click();
  QCOMPARE(inst->PC0EBook.Divisitem, 1.0);
  QCOMPARE(dlg.Divisitem->Edit->text(), u"标准强度"_s);
  // No bound: halving goes on.
  for (int i = 0; i < 12; ++i)
    dlg.Maverage->降低按钮->click();
  // Twelve halvings give 1/2^12 = 1/4096 = 0.000244140625, which must be shown with all its digits
  // and without an exponent.
  QCOMPARE(inst->PC0EBook.Maverage, 1.0 / 4096);
  QCOMPARE(dlg.Maverage->Edit->text(), u"标准强度×0.000244140625"_s);
}

// typedWeights stores 2 before each row, so an expected 2.0 means the typed text was refused and
// the old weight kept. " 1 " shows that blanks around a number are accepted, and 1e999 is refused
// because it overflows a double.
void TestDialogsWeights::typedWeights_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<double>("weight");
  QTest::addColumn<QString>("shown");
  QTest::newRow("0: the measure no longer counts") << u"0"_s << 0.0 << u"标准强度×0"_s;
  QTest::newRow("1.5") << u"1.5"_s << 1.5 << u"标准强度×1.5"_s;
  QTest::newRow("1") << u" 1 "_s << 1.0 << u"标准强度"_s;
  QTest::newRow("bad text") << u"abc"_s << 2.0 << u"标准强度×2"_s;
  QTest::newRow("negative") << u"-1"_s << 2.0 << u"标准强度×2"_s;
  QTest::newRow("not finite") << u"1e999"_s << 2.0 << u"标准强度×2"_s;
  QTest::newRow("empty") << QString() << 2.0 << u"标准强度×2"_s;
}

void TestDialogsWeights::typedWeights() {
  QFETCH(QString, typed);
  QFETCH(double, weight);
  QFETCH(QString, shown);
  inst->PC0EBook.San = 2;
  TFMPC0EBook dlg(nullptr);
  // Entering swaps the label form 标准强度×2 for the bare number, so the operator edits only "2".
  dlg.San->DoOnEditEnter();
  QCOMPARE(dlg.San->Edit->text(), u"2"_s);
  dlg.San->Edit->setText(typed);
  dlg.San->DoOnEditExit();
  QCOMPARE(inst->PC0EBook.San, weight);
  QCOMPARE(dlg.San->Edit->text(), shown);
}

void TestDialogsWeights::returnTakesTheTypedWeightAndStays() {
  TFMPC0EBook dlg(nullptr);
  dlg.show();
  dlg.activateWindow();
  // Focus events come only to an active window; without this wait the edit might not yet show the
  // bare weight.
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  QLineEdit *edit = dlg.Divisitem->Edit;
  edit->setFocus();
  QCOMPARE(edit->text(), u"1"_s);
  edit->selectAll();
  QTest::keyClicks(edit, u"3"_s);
  QTest::keyClick(edit, Qt::Key_Return);
  // Return in a QDialog can press a default button, so the test makes sure the dialog is still
  // open.
  QVERIFY(dlg.isVisible());
  QCOMPARE(inst->PC0EBook.Divisitem, 3.0);
  QCOMPARE(edit->text(), u"标准强度×3"_s);
  // Typing on starts from the bare weight.
  QTest::keyClicks(edit, u"0.5"_s);
  // Focus never left the edit, yet the result is "0.5" and not "30.5": the first key has to
  // replace the whole old weight.
  QCOMPARE(edit->text(), u"0.5"_s);
  QTest::keyClick(edit, Qt::Key_Enter);
  QCOMPARE(inst->PC0EBook.Divisitem, 0.5);
  QCOMPARE(edit->text(), u"标准强度×0.5"_s);
  QVERIFY(dlg.isVisible());
}

void TestDialogsWeights::typedWeightTakenWhenTheDialogCloses() {
  // The hook stands in for the operator while OpenPC0EBookDialog runs; the reference cast throws
  // if some other dialog is opened.
  ModalHookScope hook([](QDialog &d) {
    auto &dlg = dynamic_cast<TFMPC0EBook &>(d);
    dlg.Maverage->DoOnEditEnter();
    dlg.Maverage->Edit->setText(u"3"_s);
    // DoOnEditExit is not called here, so closing has to take the pending "3" by itself.
    dlg.btnClose->click();
    return int(QDialog::Accepted);
  });
  OpenPC0EBookDialog(nullptr);
  QCOMPARE(inst->PC0EBook.Maverage, 3.0);
}

void TestDialogsWeights::lockedTaskCannotBeChanged() {
  inst->生Execinfo = TExecinfo::Create(2, 1, true);
  QVERIFY(inst->生Execinfo.Locked());
  TFMPC0EBook dlg(nullptr);
  dlg.show();
  QVERIFY(!dlg.gb->isEnabled());
  // A widget inside a disabled parent reports itself disabled too, so the rows need no separate
  // disabling to pass.
  for (TSettingItem *item : dlg.Items())
    QVERIFY(!item->Edit->isEnabled() && !item->降低按钮->isEnabled() &&
            !item->提升按钮->isEnabled() && !item->重置按钮->isEnabled());
  QVERIFY(dlg.btnClose->isEnabled());
}

QTEST_MAIN(TestDialogsWeights)
#include "test_dialogs_weights.moc"
