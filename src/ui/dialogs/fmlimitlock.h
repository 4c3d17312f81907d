#pragma once
// The draw-count lock dialog ("限次锁定"): how many runs a task may make before its result
// locks (1 to 10) and, when that leaves trial runs, whether the presets hold during them.

#include "foundation/smallrecords.h"
#include "model/presets.h"

#include <QDialog>

class QComboBox;
class QPushButton;

class DrawLimitDialog : public QDialog {
  Q_OBJECT
public:
  // sb says whether the student division (生) or the head-teacher draw (师) is meant; the
  // dialog is the same for both.
  DrawLimitDialog(QWidget *owner, T生师班 sb);
  T生师班 sb() const { return Fsb; }

  QComboBox *edlltimes = nullptr;
  QComboBox *ed试抽真假 = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;

  // The chosen limit, 1 to 10.
  int GetllTimes2() const;
  // 0 without trial runs, -1 "试抽时预设无效", 1 "试抽时预设有效".
  TN0P Get试抽真假2() const;
  // What the preset box shows: its chosen entry, "不涉及" while it is disabled.
  QString 试抽真假Text() const;

public slots:
  // A limit was chosen: the preset box is enabled exactly above 1.
  void edlltimesSelect();
  void btnOKClick();

private:
  T生师班 Fsb;
  // The preset choice kept while the limit 1 disables the box, so that it comes back.
  int FTrialChoice = -1;
};

using Tfm限次锁定2025 = DrawLimitDialog;

// Runs the dialog; true on OK with the limit and the preset choice, false (both left as
// they were) otherwise.
bool Open限次锁定Dialog(QWidget *Owner, T生师班 sb, int &llTimes, TN0P &试抽真假);
