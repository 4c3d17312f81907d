// The download window of the start-up: shown by the download, refuses to close, bar in
// percent, a button that cancels.

#include "app/doingform.h"
#include "app/selfupdate.h"

#include "ui/widgets/partsbar.h"
#include "ui/widgets/shadowlabel.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Checks TFMDoing through ProgressScope, which shows the window with its title on construction and
// hides it on destruction. While a scope lives, the window stays up against close() and Escape.
// The cancel button only raises a flag, which the running work has to read through
// cancelRequested().
class TestDoingForm : public QObject {
  Q_OBJECT
private slots:
  void showsRefusesToCloseAndStepsInPercent() {
    TFMDoing form;
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!form.parentWidget());
    {
      ProgressScope download(form, kUpdatingTitle, 100);
      QVERIFY(form.isVisible());
      QCOMPARE(form.lbTitle->text(), QStringLiteral("正在更新程序,请您稍候..."));
      QVERIFY(form.lbTitle->blinking());
      QCOMPARE(form.lbHint->text(), QStringLiteral("(请勿进行其它操作，稍后自行启动)"));

      QVERIFY(!form.close());
      QVERIFY(form.isVisible());

      // Checked apart from close(), as a key press can dismiss a dialog without going through
      // close().
      QTest::keyClick(&form, Qt::Key_Escape);
      QVERIFY(form.isVisible());

      form.setPercent(33);
      QCOMPARE(form.ProgressBar1->Percent(), 33);
      // Values past the end are clamped: 140 shows as 100.
      form.setPercent(140);
      QCOMPARE(form.ProgressBar1->Percent(), 100);
    }
    QVERIFY2(!form.isVisible(), "the download takes it away");
  }

  void theButtonAsksTheDownloadToStop() {
    TFMDoing form;
    QCOMPARE(form.windowModality(), Qt::ApplicationModal);
    {
      ProgressScope download(form, kUpdatingTitle, 100);
      QCOMPARE(form.btnCancel->text(), QStringLiteral("取消"));
      QVERIFY(!form.cancelRequested());
      QTest::mouseClick(form.btnCancel, Qt::LeftButton);
      QVERIFY(form.cancelRequested());
      // The request stays set, so a second click is ruled out until a new scope clears the flag
      // and enables the button.
      QVERIFY(!form.btnCancel->isEnabled());
    }
    // The next download starts afresh.
    ProgressScope next(form, kUpdatingTitle, 100);
    QVERIFY(!form.cancelRequested());
    QVERIFY(form.btnCancel->isEnabled());
  }
};

QTEST_MAIN(TestDoingForm)
#include "test_doingform.moc"
