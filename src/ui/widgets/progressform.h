#pragma once
// The progress window of a division run on the window thread: a small stay-on-top tool
// window with a blinking title and a percent bar. It cannot be closed by the operator; the
// code that shows it frees it when the work ends (through TProgressFormSink and
// ProgressScope, so also when the work throws).

#include "foundation/progresssink.h"
#include "ui/widgets/partswindow.h"

class ShadowLabel;

class TProgressForm : public TPartsWindow {
  Q_OBJECT
public:
  // owner: the window it is centred on when shown.
  explicit TProgressForm(QWidget *owner = nullptr);

  ShadowLabel *lbTitle;

  // Adds Num to the completed parts, then processes the pending events (no user input).
  void IncreasePartsCompleted(int Num) { stepParts(Num); }

protected:
  void keyPressEvent(QKeyEvent *event) override;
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
