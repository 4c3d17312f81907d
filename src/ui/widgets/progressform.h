#pragma once
// The progress window of a division run on the window thread: a small stay-on-top tool
// window with a blinking title and a percent bar. It cannot be closed by the operator; the
// code that shows it frees it when the work ends (through TProgressFormSink and
// ProgressScope, so also when the work throws).

#include "foundation/progresssink.h"

#include <QPointer>
#include <QWidget>

class ShadowLabel;
class TPartsBar;

class TProgressForm : public QWidget {
  Q_OBJECT
public:
  // owner: the window it is centred on when shown (not its parent: the form is a window of
  // its own, so that disabling the owner for the work does not grey it).
  explicit TProgressForm(QWidget *owner = nullptr);

  ShadowLabel *lbTitle;
  TPartsBar *ProgressBar1;

  int ProTotalParts() const;
  void SetProTotalParts(int v);
  int ProPartsComplete() const;
  void SetProPartsComplete(int v);
  int ProPercent() const;
  void SetProPercent(int v);

  // Adds Num to the completed parts, then processes the pending events (no user input).
  void IncreasePartsCompleted(int Num);
  // Sets the total parts, then the completed parts.
  void ProTotalPartsReset(int ProTotalParts, int ProPartsComplete);

  // Centres on the owner and shows without being modal.
  void showOverOwner();

protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QPointer<QWidget> m_owner;
};

// The progress window while a run shows it; empty otherwise.
extern QPointer<TProgressForm> ProgressForm;

// The window thread's ProgressSink: start() creates and shows the progress window in
// ProgressForm (a window left over from before is freed first), increase() steps it,
// reset() resets its parts, finish() frees it. The owner is the active window at start().
class TProgressFormSink final : public ProgressSink {
public:
  void start(const QString &title, int totalParts) override;
  void reset(int totalParts, int partsComplete) override;
  void increase(int num) override;
  void finish() override;
};
