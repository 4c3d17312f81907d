/*
 * Builds the titled progress window and drives it from a progress sink. start() replaces the
 * window held in the global pointer, and the other sink calls act on that same window. Everything
 * runs on the window thread, so painting and blinking advance when events are processed between
 * steps.
 */
#include "ui/widgets/progressform.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/widgets/windowplacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

// Empties itself when the window is deleted, so finish() need not reset it and later calls find no
// window.
QPointer<TProgressForm> ProgressForm;

TProgressForm::TProgressForm(QWidget *owner)
    : TPartsWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(QStringLiteral("进行状态"));

  lbTitle = new ShadowLabel(QStringLiteral("进行状态"), this);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  lbTitle->setFont(partFont(QStringLiteral("宋体"), 13, true));
  lbTitle->setTextColor(brandLook(activeBrandStyle()).accentDark);
  lbTitle->setBlinking(QColor(0, 255, 0), 400);

  ProgressBar1->setShowPercent(true);
  ProgressBar1->setFixedHeight(designPx(20));
  ProTotalPartsReset(100, 0);

  // Title at 26,17 and the bar at 22,38, 22 pixels from either side, in 429 x 82.
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(22), designPx(12), designPx(22), designPx(14));
  layout->setSpacing(designPx(4));
  lbTitle->setIndent(designPx(4));
  layout->addWidget(lbTitle);
  layout->addWidget(ProgressBar1);
  setFixedSize(designPx(429), designPx(82));
}

void TProgressForm::keyPressEvent(QKeyEvent *event) {
  // Escape and the like do nothing; nothing cancels the work.
  event->accept();
}

void TProgressFormSink::start(const QString &title, int totalParts) {
  delete ProgressForm.data();
  // Read after the old window is deleted, so that window cannot become the new one's owner.
  ProgressForm = new TProgressForm(QApplication::activeWindow());
  ProgressForm->lbTitle->setText(title);
  ProgressForm->ProTotalPartsReset(totalParts, 0);
  ProgressForm->showOverOwner();
  // Gives the new window a chance to paint before the work occupies the thread.
  breathe();
}

void TProgressFormSink::reset(int totalParts, int partsComplete) {
  if (ProgressForm)
    ProgressForm->ProTotalPartsReset(totalParts, partsComplete);
}

void TProgressFormSink::increase(int num) {
  if (ProgressForm)
    ProgressForm->IncreasePartsCompleted(num);
}

void TProgressFormSink::finish() {
  delete ProgressForm.data();
}
