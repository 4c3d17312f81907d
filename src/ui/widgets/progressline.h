#pragma once
// The progress strip: a thin borderless stay-on-top bar shown while a task workspace is
// built (designed width, -1), while manual-move suggestions are tested (500) and while the
// result summary adds segment columns (250). It cannot be closed by the operator; the code
// that shows it frees it when the work ends (ProgressLineScope, or TProgressLineSink under
// a ProgressScope, so also when the work throws).

#include "foundation/progresssink.h"
#include "ui/widgets/partswindow.h"

class TfmProgressLine : public TPartsWindow {
  Q_OBJECT
public:
  // The designed strip is 544 x 8; formWidth other than -1 sets the width (the bar
  // follows). Total parts Totalparts, none completed. Owner: the window it is centred on.
  TfmProgressLine(QWidget *Owner, int formWidth, int Totalparts);

  // Adds Num to the completed parts, then processes the pending events (no user input).
  void ProPartsCompleteInc(int Num) { stepParts(Num); }
};

// The strip while it is shown; empty otherwise.
extern QPointer<TfmProgressLine> fmProgressLine;

// Creates the strip into fmProgressLine, centres it on Owner and shows it on top without
// activating it. A strip left over from before is freed first (there is only ever one).
void ShowProgressLine(QWidget *Owner, int Totalparts, int formWidth);
// ProPartsCompleteInc(Num) on the strip; nothing without one.
void StepProgressLine(int Num);
// Frees the strip and clears fmProgressLine.
void FreeProgressLine();

// Shows the strip for the life of a scope and frees it (when it is still the strip this
// scope showed) whatever happens.
class ProgressLineScope {
public:
  ProgressLineScope(QWidget *Owner, int Totalparts, int formWidth);
  ~ProgressLineScope();
  ProgressLineScope(const ProgressLineScope &) = delete;
  ProgressLineScope &operator=(const ProgressLineScope &) = delete;

private:
  QPointer<TfmProgressLine> m_line;
};

// The strip as a ProgressSink, for core work that steps a sink (manual-move suggestions):
// start() shows it (the title is not shown), increase() steps it, finish() frees it.
class TProgressLineSink final : public ProgressSink {
public:
  TProgressLineSink(QWidget *owner, int formWidth) : m_owner(owner), m_width(formWidth) {}
  void start(const QString &title, int totalParts) override;
  void reset(int totalParts, int partsComplete) override;
  void increase(int num) override;
  void finish() override;

private:
  QPointer<QWidget> m_owner;
  int m_width;
};
