// The progress window and the progress strip: they refuse to close, keep their widths, step
// with the pending events processed, and never outlive the work that showed them.

#include "foundation/kwerror.h"
#include "foundation/progresssink.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/progressform.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/shadowlabel.h"

#include <QtTest>

// Checks the progress form and the strip both as plain widgets and as the sinks behind
// ProgressScope. The strip is a single global, fmProgressLine, driven by ShowProgressLine,
// StepProgressLine and FreeProgressLine; a form shown by its sink is reached through the global
// ProgressForm. A test that shows the strip by hand frees it at its end, or it would carry over
// into the next test. The tests of failing work throw out of a scope and then expect the global
// pointer to be null.
class TestProgressWindows : public QObject {
  Q_OBJECT
private slots:
  void windowsRefuseToClose();
  void stripWidths_data();
  void stripWidths();
  void partsAndPercent();
  void stepRunsPostedEvents();
  void guardFreesStripWhenWorkThrows();
  void sinkFreesFormWhenWorkThrows();
  void titleBlinks();
};

void TestProgressWindows::windowsRefuseToClose() {
  TProgressForm form;
  form.show();
  // close() returns false when the window refuses the close event. Escape is a second way out of a
  // dialog and is tried on its own.
  QVERIFY(!form.close());
  QTest::keyClick(&form, Qt::Key_Escape);
  QVERIFY(form.isVisible());

  ShowProgressLine(nullptr, 10, -1);
  QVERIFY(!fmProgressLine->close());
  QVERIFY(fmProgressLine->isVisible());
  // Refusing close() does not hinder this call: the strip is deleted and the guarded pointer is
  // null when it returns.
  FreeProgressLine();
  QVERIFY(fmProgressLine.isNull());
}

// A form width of -1 stands for the designed 544; the positive values are taken as the width
// itself.
void TestProgressWindows::stripWidths_data() {
  QTest::addColumn<int>("formWidth");
  QTest::addColumn<int>("width");
  QTest::newRow("designed") << -1 << 544;
  QTest::newRow("manual move") << 500 << 500;
  QTest::newRow("summary columns") << 250 << 250;
}

void TestProgressWindows::stripWidths() {
  QFETCH(int, formWidth);
  QFETCH(int, width);
  ShowProgressLine(nullptr, 8, formWidth);
  QVERIFY(fmProgressLine);
  QCOMPARE(fmProgressLine->width(), width);
  QCOMPARE(fmProgressLine->height(), 8);
  // The bar fills the strip.
  QCOMPARE(fmProgressLine->ProgressBar1->geometry(), fmProgressLine->rect());
  QCOMPARE(fmProgressLine->ProTotalParts(), 8);
  QCOMPARE(fmProgressLine->ProPartsComplete(), 0);
  // Only one strip at a time: showing another frees the first.
  QPointer<TfmProgressLine> first = fmProgressLine;
  ShowProgressLine(nullptr, 8, formWidth);
  // The guarded pointer turns null when its strip is deleted, so the old one is gone by the time
  // the call returns.
  QVERIFY(first.isNull());
  FreeProgressLine();
}

void TestProgressWindows::partsAndPercent() {
  TProgressForm form;
  // 74 of 200 parts are 37 percent. Setting 50 percent works backwards: 200 * 50 / 100 gives 100
  // parts.
  form.ProTotalPartsReset(200, 74);
  QCOMPARE(form.ProPercent(), 37);
  form.SetProPercent(50);
  QCOMPARE(form.ProPartsComplete(), 100);
  form.ProTotalPartsReset(0, 0);
  QCOMPARE(form.ProPercent(), 0);
  form.IncreasePartsCompleted(3); // a total of 0 (a run before its first reset) is no fault
  QCOMPARE(form.ProPercent(), 0);
  // 12 of 10 parts would be 120 percent; the figure is held at 100.
  form.ProTotalPartsReset(10, 12);
  QCOMPARE(form.ProPercent(), 100);
}

void TestProgressWindows::stepRunsPostedEvents() {
  int ran = 0;
  ShowProgressLine(nullptr, 10, 250);
  // A queued call waits until events are processed. Nothing in this test runs an event loop, so
  // ran reaches 1 only if the step processes events itself.
  QMetaObject::invokeMethod(
      qApp, [&] { ++ran; }, Qt::QueuedConnection);
  StepProgressLine(2);
  QCOMPARE(ran, 1);
  QCOMPARE(fmProgressLine->ProPartsComplete(), 2);
  FreeProgressLine();
  StepProgressLine(1); // no strip: nothing happens

  TProgressForm form;
  form.show();
  QMetaObject::invokeMethod(
      qApp, [&] { ++ran; }, Qt::QueuedConnection);
  form.IncreasePartsCompleted(5);
  // The counter goes on from the strip's part of the test, hence 2.
  QCOMPARE(ran, 2);
  QCOMPARE(form.ProPartsComplete(), 5);
}

void TestProgressWindows::guardFreesStripWhenWorkThrows() {
  bool caught = false;
  try {
    // The scope's destructor frees the strip while the exception unwinds, before the catch block
    // is entered.
    ProgressLineScope scope(nullptr, 5, 250);
    QVERIFY(fmProgressLine && fmProgressLine->isVisible());
    StepProgressLine(1);
    kwRaise(QStringLiteral("TInstudioForm.Build"));
  } catch (const KwError &) {
    caught = true;
  }
  // Makes sure that the work really threw; otherwise the null pointer could come from a scope that
  // ended normally.
  QVERIFY(caught);
  QVERIFY(fmProgressLine.isNull());

  // The strip as the sink of core work.
  TProgressLineSink sink(nullptr, 500);
  try {
    // The sink is declared outside the try block and outlives the scope, so it is the end of the
    // scope that frees the strip. The width of 500 comes from the sink.
    ProgressScope scope(sink, QString(), 4);
    QCOMPARE(fmProgressLine->width(), 500);
    scope.increase(1);
    QCOMPARE(fmProgressLine->ProPartsComplete(), 1);
    throw std::runtime_error("test");
  } catch (const std::runtime_error &) {
  }
  QVERIFY(fmProgressLine.isNull());
}

void TestProgressWindows::sinkFreesFormWhenWorkThrows() {
  TProgressFormSink sink;
  try {
    ProgressScope scope(sink, QStringLiteral("正在自动分班,请稍候..."), 0);
    QVERIFY(ProgressForm && ProgressForm->isVisible());
    QCOMPARE(ProgressForm->lbTitle->text(), QStringLiteral("正在自动分班,请稍候..."));
    QVERIFY(ProgressForm->windowFlags() & Qt::WindowStaysOnTopHint);
    // The scope starts with a total of 0 and the work sets the real one later through the sink: 10
    // of 40 parts then make 25 percent.
    sink.reset(40, 0);
    scope.increase(10);
    QCOMPARE(ProgressForm->ProPercent(), 25);
    kwRaise(QStringLiteral("RunDivision"));
  } catch (const KwError &) {
  }
  QVERIFY(ProgressForm.isNull());
}

void TestProgressWindows::titleBlinks() {
  TProgressForm form;
  form.show();
  QVERIFY(form.lbTitle->blinking());
  const QColor first = form.lbTitle->currentTextColor();
  // Polls until the colour differs from the first reading, for at most 1.5 seconds, so the test
  // does not depend on the exact moment of a blink.
  QTRY_VERIFY_WITH_TIMEOUT(form.lbTitle->currentTextColor() != first, 1500);
}

QTEST_MAIN(TestProgressWindows)
#include "test_progresswindows.moc"
