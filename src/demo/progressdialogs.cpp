/*
 * Counts timer ticks into a progress bar and accepts the dialog after the set number of full bars;
 * no real work stands behind it. The three subclasses differ in texts, design interval and passes,
 * and each Dialog routine runs one of them through runProgress until the timer closes it.
 */
#include "demo/progressdialogs.h"

#include "demo/demolook.h"
#include "demo/demoseams.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

DemoProgressDialog::DemoProgressDialog(QWidget *owner, const QString &caption,
                                       const QString &message, int designIntervalMs, int trips)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_trips(trips) {
  setWindowTitle(caption);
  setFixedSize(439, 125);
  Label1 = new QLabel(message, this);
  Label1->setFont(demolook::font(14));
  Label1->setGeometry(51, 22, 337, 26);
  RzProgressBar1 = new QProgressBar(this);
  RzProgressBar1->setRange(0, kTotalParts);
  RzProgressBar1->setValue(0);
  RzProgressBar1->setGeometry(51, 60, 337, 24);
  Timer1 = new QTimer(this);
  Timer1->setInterval(demoTimerInterval(designIntervalMs));
  connect(Timer1, &QTimer::timeout, this, &DemoProgressDialog::Timer1Timer);
}

int DemoProgressDialog::CompletedParts() const {
  return RzProgressBar1->value();
}

// The timer starts with the showing, not in the constructor. The bar and the pass count are not
// set back here, so a window serves one showing.
void DemoProgressDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  Timer1->start();
}

// With three passes, ticks 50 and 100 set the bar back to 0, and tick 150 stops the timer and
// accepts. A tick that finds the window hidden changes nothing.
void DemoProgressDialog::Timer1Timer() {
  if (isHidden())
    return;
  RzProgressBar1->setValue(RzProgressBar1->value() + 1);
  if (RzProgressBar1->value() < kTotalParts)
    return;
  ++FCompletedTripCount;
  if (FCompletedTripCount < m_trips) {
    RzProgressBar1->setValue(0);
    return;
  }
  Timer1->stop();
  accept();
}

// QDialog turns Esc into reject(), so the empty body swallows it; accept() takes another path and
// still closes the window.
void DemoProgressDialog::reject() {}

void DemoProgressDialog::closeEvent(QCloseEvent *event) {
  event->ignore();
}

ImportProgressDialog::ImportProgressDialog(QWidget *owner)
    : DemoProgressDialog(owner, QStringLiteral("导入"), QStringLiteral("正在导入名单，请稍候..."),
                         10, 1) {}

DivisionProgressDialog::DivisionProgressDialog(QWidget *owner)
    : DemoProgressDialog(owner, QStringLiteral("正在分班"),
                         QStringLiteral("正在进行自动分班，请稍候..."), 2, 3) {}

ExportProgressDialog::ExportProgressDialog(QWidget *owner)
    : DemoProgressDialog(owner, QStringLiteral("导出"),
                         QStringLiteral("正在导出分班结果，请稍候..."), 10, 1) {}

namespace {
template <class Form> void runProgress(QWidget *owner) {
  Form form(owner);
  execDemoModal(form);
}
} // namespace

void 导入名单进度窗::Dialog(QWidget *owner) {
  runProgress<TFM导入名单进度窗>(owner);
}

void 分班进度窗::Dialog(QWidget *owner) {
  runProgress<TFM分班进度窗>(owner);
}

void 导出结果进度窗::Dialog(QWidget *owner) {
  runProgress<TFM导出结果进度窗>(owner);
}
