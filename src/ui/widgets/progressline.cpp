/*
 * Shows a thin progress strip through one global pointer shared by the free functions, the scope
 * and the sink. Showing frees the earlier strip and creates another; stepping and resetting do
 * nothing when the pointer is empty. The scope also remembers its own strip, so it can tell
 * whether that one is still current.
 */
#include "ui/widgets/progressline.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/windowplacement.h"

#include <QVBoxLayout>

QPointer<TfmProgressLine> fmProgressLine;

TfmProgressLine::TfmProgressLine(QWidget *Owner, int formWidth, int Totalparts)
    : TPartsWindow(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("fmProgressLine"));
  // Together with the no-focus window flag, this leaves keyboard input in the window the operator
  // is using.
  setAttribute(Qt::WA_ShowWithoutActivating);
  ProgressBar1->setStyleSheet(QStringLiteral(
      "QProgressBar { border: none; border-radius: 0; background: #e4f2e4; }"
      "QProgressBar::chunk { border-radius: 0; background: qlineargradient(x1:0, y1:0, x2:0, "
      "y2:1, stop:0 #00ff00, stop:1 #009100); }"));
  // Lets the bar shrink below its usual minimum to fit a strip 8 design pixels high.
  ProgressBar1->setMinimumSize(1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ProgressBar1);
  setFixedSize(formWidth == -1 ? designPx(544) : designPx(formWidth), designPx(8));
  ProTotalPartsReset(Totalparts, 0);
}

void ShowProgressLine(QWidget *Owner, int Totalparts, int formWidth) {
  // Must come first: overwriting the pointer would leave the earlier strip on screen with nothing
  // to free it.
  FreeProgressLine();
  fmProgressLine = new TfmProgressLine(Owner, formWidth, Totalparts);
  fmProgressLine->showOverOwner();
  breathe();
}

void StepProgressLine(int Num) {
  if (fmProgressLine)
    fmProgressLine->ProPartsCompleteInc(Num);
}

void FreeProgressLine() {
  delete fmProgressLine.data();
}

ProgressLineScope::ProgressLineScope(QWidget *Owner, int Totalparts, int formWidth) {
  ShowProgressLine(Owner, Totalparts, formWidth);
  m_line = fmProgressLine;
}

ProgressLineScope::~ProgressLineScope() {
  // If a later call replaced the strip, m_line has emptied itself and the newer strip is left
  // alone.
  if (m_line && m_line == fmProgressLine)
    FreeProgressLine();
}

void TProgressLineSink::start(const QString &, int totalParts) {
  ShowProgressLine(m_owner, totalParts, m_width);
}

void TProgressLineSink::reset(int totalParts, int partsComplete) {
  if (fmProgressLine)
    fmProgressLine->ProTotalPartsReset(totalParts, partsComplete);
}

void TProgressLineSink::increase(int num) {
  StepProgressLine(num);
}

void TProgressLineSink::finish() {
  FreeProgressLine();
}
