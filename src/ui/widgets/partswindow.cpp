/*
 * Forwards the window's progress properties to its child bar, which holds the counts, and handles
 * showing, stepping and refusing to close.
 */
#include "ui/widgets/partswindow.h"

#include "ui/widgets/partsbar.h"
#include "ui/widgets/windowplacement.h"

#include <QCloseEvent>

TPartsWindow::TPartsWindow(QWidget *owner, Qt::WindowFlags flags)
    : QWidget(nullptr, flags | Qt::WindowStaysOnTopHint), m_owner(owner) {
  ProgressBar1 = new TPartsBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
}

int TPartsWindow::ProTotalParts() const {
  return ProgressBar1->TotalParts();
}
void TPartsWindow::SetProTotalParts(int v) {
  ProgressBar1->SetTotalParts(v);
}
int TPartsWindow::ProPartsComplete() const {
  return ProgressBar1->PartsComplete();
}
void TPartsWindow::SetProPartsComplete(int v) {
  ProgressBar1->SetPartsComplete(v);
}
int TPartsWindow::ProPercent() const {
  return ProgressBar1->Percent();
}
void TPartsWindow::SetProPercent(int v) {
  ProgressBar1->SetPercent(v);
}

void TPartsWindow::ProTotalPartsReset(int ProTotalParts, int ProPartsComplete) {
  SetProTotalParts(ProTotalParts);
  SetProPartsComplete(ProPartsComplete);
}

void TPartsWindow::showOverOwner() {
  ensurePolished();
  // Placed before show(), so the window does not appear elsewhere first and jump.
  centreOn(*this, m_owner);
  show();
  raise();
}

void TPartsWindow::stepParts(int Num) {
  // The sum is not limited to the total; the bar limits what it displays.
  SetProPartsComplete(ProPartsComplete() + Num);
  breathe();
}

void TPartsWindow::closeEvent(QCloseEvent *event) {
  // An ignored close event leaves the window open. Deleting the object sends no close event, so
  // the code that owns it can still remove it.
  event->ignore();
}
